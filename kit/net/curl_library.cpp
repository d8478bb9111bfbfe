// libcurl is opened by the first transfer, not when the program starts: with it
// come a dozen libraries (TLS, SSH, LDAP, IDN...) whose loading, and whose place
// in every later symbol lookup of the process, would otherwise come before the
// first window. The curl functions this folder calls are defined here and go on
// to the library, opened privately (RTLD_LOCAL) on first use.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>
#include <mutex>
#include "kit/foundation/log.h"

namespace {

struct Library {
    decltype(&::curl_global_init) globalInit = nullptr;
    decltype(&::curl_share_init) shareInit = nullptr;
    decltype(&::curl_share_setopt) shareSetopt = nullptr;
    decltype(&::curl_easy_init) easyInit = nullptr;
    decltype(&::curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&::curl_easy_setopt) easySetopt = nullptr;
    decltype(&::curl_easy_perform) easyPerform = nullptr;
    decltype(&::curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&::curl_easy_strerror) easyStrerror = nullptr;
    decltype(&::curl_slist_append) slistAppend = nullptr;
    decltype(&::curl_slist_free_all) slistFreeAll = nullptr;
    decltype(&::curl_getdate) getdate = nullptr;
};

template <class F>
bool find(void* handle, const char* name, F& function) {
    function = reinterpret_cast<F>(dlsym(handle, name));
    return function != nullptr;
}

// Opened once; null when the library or one of its functions is missing (every
// call then fails as curl's own calls fail).
const Library* library() {
    static std::once_flag once;
    static Library found;
    static const Library* result = nullptr;
    std::call_once(once, [] {
        void* handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            kit::log("net: cannot open libcurl (%@)", dlerror());
            return;
        }
        Library& l = found;
        bool complete =
            find(handle, "curl_global_init", l.globalInit) && find(handle, "curl_share_init", l.shareInit) &&
            find(handle, "curl_share_setopt", l.shareSetopt) && find(handle, "curl_easy_init", l.easyInit) &&
            find(handle, "curl_easy_cleanup", l.easyCleanup) && find(handle, "curl_easy_setopt", l.easySetopt) &&
            find(handle, "curl_easy_perform", l.easyPerform) && find(handle, "curl_easy_getinfo", l.easyGetinfo) &&
            find(handle, "curl_easy_strerror", l.easyStrerror) && find(handle, "curl_slist_append", l.slistAppend) &&
            find(handle, "curl_slist_free_all", l.slistFreeAll) && find(handle, "curl_getdate", l.getdate);
        if (complete) result = &found;
        else kit::log("net: libcurl lacks a function this client calls");
    });
    return result;
}

// Function pointers travel through "..." as their own type.
using AnyFunction = void (*)();

}  // namespace

extern "C" {

CURLcode curl_global_init(long flags) {
    auto* l = library();
    return l ? l->globalInit(flags) : CURLE_FAILED_INIT;
}

CURLSH* curl_share_init() {
    auto* l = library();
    return l ? l->shareInit() : nullptr;
}

// libcurl declares these with an enum before the "...", as its own definitions
// are; the enum is passed as an int on every ABI this builds for.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wvarargs"
#endif
// The argument's type follows the option, as libcurl reads it.
CURLSHcode curl_share_setopt(CURLSH* share, CURLSHoption option, ...) {
    auto* l = library();
    if (!l) return CURLSHE_NOT_BUILT_IN;
    va_list args;
    va_start(args, option);
    CURLSHcode code;
    switch (option) {
    case CURLSHOPT_SHARE:
    case CURLSHOPT_UNSHARE: code = l->shareSetopt(share, option, va_arg(args, int)); break;
    case CURLSHOPT_LOCKFUNC:
    case CURLSHOPT_UNLOCKFUNC: code = l->shareSetopt(share, option, va_arg(args, AnyFunction)); break;
    default: code = l->shareSetopt(share, option, va_arg(args, void*)); break;
    }
    va_end(args);
    return code;
}

CURL* curl_easy_init() {
    auto* l = library();
    return l ? l->easyInit() : nullptr;
}

void curl_easy_cleanup(CURL* easy) {
    if (auto* l = library(); l && easy) l->easyCleanup(easy);
}

// The option's number says its argument's type (long, object or function
// pointer, curl_off_t, blob), as libcurl reads it.
CURLcode curl_easy_setopt(CURL* easy, CURLoption option, ...) {
    auto* l = library();
    if (!l) return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, option);
    CURLcode code;
    if (option < CURLOPTTYPE_OBJECTPOINT) code = l->easySetopt(easy, option, va_arg(args, long));
    else if (option < CURLOPTTYPE_FUNCTIONPOINT) code = l->easySetopt(easy, option, va_arg(args, void*));
    else if (option < CURLOPTTYPE_OFF_T) code = l->easySetopt(easy, option, va_arg(args, AnyFunction));
    else if (option < CURLOPTTYPE_BLOB) code = l->easySetopt(easy, option, va_arg(args, curl_off_t));
    else code = l->easySetopt(easy, option, va_arg(args, void*));
    va_end(args);
    return code;
}

CURLcode curl_easy_perform(CURL* easy) {
    auto* l = library();
    return l ? l->easyPerform(easy) : CURLE_FAILED_INIT;
}

// Every information item is written through a pointer.
CURLcode curl_easy_getinfo(CURL* easy, CURLINFO info, ...) {
    auto* l = library();
    if (!l) return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, info);
    CURLcode code = l->easyGetinfo(easy, info, va_arg(args, void*));
    va_end(args);
    return code;
}
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

const char* curl_easy_strerror(CURLcode code) {
    auto* l = library();
    return l ? l->easyStrerror(code) : "libcurl is missing";
}

curl_slist* curl_slist_append(curl_slist* list, const char* text) {
    auto* l = library();
    return l ? l->slistAppend(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist* list) {
    if (auto* l = library(); l && list) l->slistFreeAll(list);
}

time_t curl_getdate(const char* text, const time_t* unused) {
    auto* l = library();
    return l ? l->getdate(text, unused) : -1;
}

}  // extern "C"
