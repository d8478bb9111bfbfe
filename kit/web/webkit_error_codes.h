#pragma once
// How the errors of WebKitGTK's failed loads become the codes web view
// delegates know (URLErrorCode, WebErrorCode).
typedef struct _GError GError;

namespace kit {

int webErrorCode(const GError* error);

}  // namespace kit
