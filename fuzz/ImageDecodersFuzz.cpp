// Images from outside the program: downloaded icons (PNG, JPEG, GIF) and icon files (PNG,
// XPM, SVG). The checks on an image's size in front of the host's decoders must hold
// whatever the header claims, and a downloaded icon may cost memory only in proportion to
// its size. The first byte picks the decoder and the size asked for.
#include <sanitizer/allocator_interface.h>
#include <unistd.h>
#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "FuzzCheck.h"
#include "platform/qt/QtImageDataDecoder.h"
#include "platform/qt/QtImageFileDecoder.h"

namespace {

namespace fs = std::filesystem;

const fs::path& scratch() {
    static const fs::path folder = [] {
        fs::path made =
            fs::temp_directory_path() / ("vorsett-fuzz-images-" + std::to_string(::getpid()));
        fs::create_directories(made);
        return made;
    }();
    return folder;
}

// What a downloaded icon may hold at once while it is decoded, for each started kilobyte of
// the file: its bitmap, the copies made of it on the way to the program's own image, and the
// reader's working memory. Counted in bytes asked of the allocator, not in time, so an
// input passes or fails the same on any machine.
constexpr std::int64_t heldPerKilobyte = 8 * 1024 * 1024;

// The allocations of the thread that decodes, while it decodes. Frees of what was allocated
// before only lower the count, so the most held is never overstated.
thread_local bool counting = false;
thread_local std::int64_t held = 0;
thread_local std::int64_t mostHeld = 0;

void allocated(const volatile void*, std::size_t size) {
    if (counting) {
        held += static_cast<std::int64_t>(size);
        mostHeld = std::max(mostHeld, held);
    }
}

void freed(const volatile void* pointer) {
    const void* block = const_cast<const void*>(pointer);
    if (counting && __sanitizer_get_ownership(block)) {
        held -= static_cast<std::int64_t>(__sanitizer_get_allocated_size(block));
    }
}

// Qt loads a reader's plugin the first time the reader is used and keeps it: done here for
// each kind, so that what an input costs does not depend on what ran before it.
void loadReaders() {
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    for (const char* format : {"PNG", "JPEG"}) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, format);
        vorsett::QtImageDataDecoder().decode(
            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    }
    // A white pixel.
    static constexpr std::string_view gif{
        "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
        ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
        35};
    vorsett::QtImageDataDecoder().decode(gif);
}

}  // namespace

// The font configuration library keeps caches for the life of the process and never
// frees them; the leak checker asks for this function by name.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // SVG text needs fonts, and fonts a GUI application.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication application(*argc, *argv);
    loadReaders();
    if (__sanitizer_install_malloc_and_free_hooks(allocated, freed) == 0) {
        std::fprintf(stderr, "no room for the allocation hooks\n");
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorsett;
    if (size == 0) {
        return 0;
    }
    const std::uint8_t choice = data[0];
    const std::string_view bytes = fuzz::text(data + 1, size - 1);
    if (choice % 4 == 0) {
        QtImageDataDecoder decoder;
        held = 0;
        mostHeld = 0;
        counting = true;
        std::shared_ptr<const Image> image = decoder.decode(bytes);
        counting = false;
        if (image) {
            fuzz::require(image->pixelWidth() >= 1 && image->pixelHeight() >= 1 &&
                              image->pixelWidth() <= ImageDataDecoder::largestSide &&
                              image->pixelHeight() <= ImageDataDecoder::largestSide,
                          "a downloaded image beyond the largest side was decoded");
        }
        const auto kilobytes = static_cast<std::int64_t>((bytes.size() + 1023) / 1024);
        if (mostHeld > kilobytes * heldPerKilobyte) {
            std::fprintf(stderr, "%lld bytes held at once for a file of %zu bytes\n",
                         static_cast<long long>(mostHeld), bytes.size());
        }
        fuzz::require(mostHeld <= kilobytes * heldPerKilobyte,
                      "a downloaded image cost more memory than its size allows");
        return 0;
    }
    static constexpr const char* suffixes[] = {".png", ".xpm", ".svg"};
    const int pixels = 1 + (choice >> 2) % 64;
    const fs::path file = scratch() / (std::string("icon") + suffixes[choice % 4 - 1]);
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    QtImageFileDecoder decoder;
    if (std::shared_ptr<const Image> image = decoder.decode(file, pixels)) {
        fuzz::require(image->pixelWidth() >= 1 && image->pixelHeight() >= 1 &&
                          std::max(image->pixelWidth(), image->pixelHeight()) <= pixels,
                      "an icon larger than the size asked for");
    }
    return 0;
}
