// Writes rendered images of the settings, welcome and insights windows for a
// look by eye, in light and dark:
//   vorsett_window_renders <output folder>

#include <QApplication>
#include <QImage>
#include <QLayout>
#include <QPixmap>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Installed.h"
#include "platform/StandardSystemAppearance.h"
#include "platform/VirtualRuntime.h"
#include "platform/qt/SvgSymbolImageSource.h"
#include "windows/ui/InsightsWindowController.h"
#include "windows/ui/WindowSamples.h"

namespace vorsett::test {
namespace {

bool save(QWidget& window, const std::filesystem::path& file) {
    window.ensurePolished();
    if (QLayout* layout = window.layout()) {
        layout->activate();
    }
    QImage image = window.grab().toImage();
    if (!image.save(QString::fromStdString(file.string()))) {
        std::fprintf(stderr, "could not write %s\n", file.string().c_str());
        return false;
    }
    std::printf("%s\n", file.string().c_str());
    return true;
}

int run(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // The windows check that they run on the main queue: this thread.
    ScopedInstall<Runtime> runtime(std::make_shared<VirtualRuntime>());
    ScopedInstall<SymbolImageSource> symbols(std::make_shared<SvgSymbolImageSource>());
    bool ok = true;
    for (bool dark : {false, true}) {
        ScopedInstall<SystemAppearance> appearance(
            std::make_shared<StandardSystemAppearance>(dark));
        const std::string suffix = dark ? "-dark.png" : "-light.png";
        for (WindowSample& sample : makeWindowSamples()) {
            if (dark) {
                applyDarkPalette(*sample.window);
            }
            sample.show();
            // Layouts inside scrolled bodies, and panes rebuilt after a
            // change, settle on the next turn of the event loop.
            QCoreApplication::processEvents();
            ok = save(*sample.window, folder / (sample.name + suffix)) && ok;
            sample.window->close();
        }
    }
    return ok ? 0 : 1;
}

}  // namespace
}  // namespace vorsett::test

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vorsett_window_renders <output folder>\n");
        return 2;
    }
    QApplication application(argc, argv);
    return vorsett::test::run(argv[1]);
}
