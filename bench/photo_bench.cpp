// A phone photo through the client's upload road against libvips' thumbnailer.
//
// The picture: 4000 x 3000 pixels, JPEG quality 92, EXIF orientation 6 (the way a
// phone held upright stores it), with a photo's detail (gradients under noise); or
// the JPEG given as the first argument.
//
// Each side does, on the same file: read it, decode, turn it upright, shrink it to
// the size of the client's upload rule and encode it as JPEG at quality 50.
//  - kelva: Image::photoFromData, RVQWebViewController::uploadSizedImage (the rule
//    and scaledImage), encodeJPEG(0.5), all in this process on one thread, as the
//    client does it on its main thread;
//  - vipsthumbnail: one process per picture (what a caller of the tool pays), and one
//    process for all pictures of the run (start-up shared: close to the library's
//    own cost), auto-rotation on, Q=50.
// Two roads: the whole picture (upright 3000 x 4000, rule size 263 x 350) and the
// picker's default square (3000 x 3000 from the centre, rule size 350 x 350).
//
// Needs vipsthumbnail on the PATH (Debian: apt-get install libvips-tools).
// Run: build/bench/photo_bench [PHOTO.jpg or "" for the made one] [ROUNDS]
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <sys/wait.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>
#include "kit/graphics/codecs.h"
#include "kit/graphics/image.h"
#include "tests/support/exif.h"
#include "web/RVQWebViewController.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Smooth colour fields, a few hard edges and sensor-like noise: roughly the
// entropy of a real 12 MP photo (a few MB at quality 92).
std::string makePhoto() {
    const int width = 4000, height = 3000;
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    int stride = gdk_pixbuf_get_rowstride(pixbuf);
    std::mt19937 random(12);
    std::normal_distribution<float> noise(0, 6);
    for (int y = 0; y < height; ++y) {
        guchar* row = pixels + y * stride;
        for (int x = 0; x < width; ++x) {
            float r = 120 + 90 * std::sin(x / 310.f) * std::cos(y / 170.f);
            float g = 110 + 70 * std::sin((x + y) / 420.f);
            float b = ((x / 500 + y / 375) % 2) ? 200 - y / 30.f : 60 + x / 40.f;
            float n = noise(random);
            row[x * 3] = static_cast<guchar>(std::clamp(r + n, 0.f, 255.f));
            row[x * 3 + 1] = static_cast<guchar>(std::clamp(g + n, 0.f, 255.f));
            row[x * 3 + 2] = static_cast<guchar>(std::clamp(b + n, 0.f, 255.f));
        }
    }
    gchar* buffer = nullptr;
    gsize size = 0;
    gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "jpeg", nullptr, "quality", "92", nullptr);
    g_object_unref(pixbuf);
    std::string jpeg(buffer, size);
    g_free(buffer);
    return kit::testing::withExifOrientation(jpeg, 6);
}

struct Result {
    double ms;
    int width, height;
};

// The client's road, from the file's bytes to the JPEG it posts.
Result kelva(const fs::path& photo, bool square) {
    auto start = Clock::now();
    auto image = kit::Image::photoFromData(readFile(photo));
    if (!image) return {-1, 0, 0};
    if (square) {
        kit::Size s = image->size();
        float side = std::min(s.width, s.height);
        image = image->cropped(kit::Rect((s.width - side) / 2, (s.height - side) / 2, side, side));
    }
    auto sized = RVQWebViewController::uploadSizedImage(image);
    auto jpeg = kit::encodeJPEG(*sized, 0.5f);
    double ms = msSince(start);
    auto check = jpeg ? kit::Image::fromData(*jpeg) : nullptr;
    return {ms, check ? check->pixelWidth() : 0, check ? check->pixelHeight() : 0};
}

int run(const std::vector<std::string>& argv) {
    std::string command;
    for (const auto& a : argv) command += "'" + a + "' ";
    int status = std::system((command + ">/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> vipsArgs(bool square, const std::vector<fs::path>& inputs, const fs::path& out) {
    std::vector<std::string> args{"vipsthumbnail", "--vips-concurrency=1", "--size", square ? "350x350" : "263x350"};
    if (square) {
        args.push_back("--smartcrop");
        args.push_back("centre");
    }
    args.push_back("-o");
    args.push_back((out / "%s_vips.jpg[Q=50]").string());
    for (const auto& input : inputs) args.push_back(input.string());
    return args;
}

int pixelSize(const fs::path& jpeg, int& width, int& height) {
    auto image = kit::Image::fromData(readFile(jpeg));
    width = image ? image->pixelWidth() : 0;
    height = image ? image->pixelHeight() : 0;
    return image ? 0 : -1;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;
    fs::path dir = fs::temp_directory_path() / ("kelva-photo-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path photo = dir / "photo.jpg";
    if (argc > 1 && argv[1][0]) fs::copy_file(argv[1], photo);
    else std::ofstream(photo, std::ios::binary) << makePhoto();
    if (run({"vipsthumbnail", "--vips-version"}) != 0) {
        std::fprintf(stderr, "vipsthumbnail is missing (Debian: apt-get install libvips-tools)\n");
        return 2;
    }
    std::printf("picture: %s, %.1f MB, %d rounds of 8 pictures\n", photo.c_str(), fs::file_size(photo) / 1e6, runs);

    // Copies under distinct names, so one vipsthumbnail process can take them all.
    std::vector<fs::path> copies;
    for (int i = 0; i < 8; ++i) {
        copies.push_back(dir / ("copy" + std::to_string(i) + ".jpg"));
        fs::copy_file(photo, copies.back());
    }

    // Rounds of the three, one after the other, so that a busy machine weighs on
    // each alike; each figure is the median over the rounds of one picture's time.
    for (bool square : {false, true}) {
        std::vector<double> ours, tool, shared;
        Result last{};
        kelva(photo, square);  // warm: libraries loaded, file in the page cache
        run(vipsArgs(square, {photo}, dir));
        for (int round = 0; round < runs; ++round) {
            double sum = 0;
            for (const auto& copy : copies) {
                last = kelva(copy, square);
                sum += last.ms;
            }
            ours.push_back(sum / copies.size());
            auto start = Clock::now();
            run(vipsArgs(square, {photo}, dir));
            tool.push_back(msSince(start));
            start = Clock::now();
            run(vipsArgs(square, copies, dir));
            shared.push_back(msSince(start) / copies.size());
        }
        int vw = 0, vh = 0;
        pixelSize(dir / "photo_vips.jpg", vw, vh);

        double k = median(ours), v = median(tool), b = median(shared);
        std::printf("\n%s\n", square ? "square from the centre (the picker's default crop)" : "whole picture");
        std::printf("  kelva          %7.1f ms  -> %d x %d\n", k, last.width, last.height);
        std::printf("  vipsthumbnail  %7.1f ms  (one process per picture)  -> %d x %d\n", v, vw, vh);
        std::printf("  vipsthumbnail  %7.1f ms  (one process for %zu pictures)\n", b, copies.size());
        std::printf("  ratio kelva / vips: %.2f (per process), %.2f (shared process)\n", k / v, k / b);
    }
    fs::remove_all(dir);
    return 0;
}
