#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "inventory/WindowModel.h"
#include "overlay/views/SwitcherContentViewModel.h"
#include "switching/SwitchModel.h"

// Small list-view models built by hand, for the tests of the list's pointer
// input and accessibility: every window belongs to one application, so rows
// differ only by number and title.

namespace vorsett::test {

// Window `number` of the application "Editor" (pid 10, "org.editor").
inline WindowModel sampleWindow(std::uint32_t number, std::string title) {
    WindowModel w;
    w.identity = WindowIdentity{10, number, std::nullopt};
    w.title = std::move(title);
    w.applicationName = "Editor";
    w.applicationBundleIdentifier = "org.editor";
    return w;
}

// An application target named `name`, bundle "org.<name>", from `source`.
inline SwitchTarget sampleApplication(const std::string& name, ApplicationTargetSource source) {
    ApplicationTarget target;
    target.application.name = name;
    target.application.url = "file:///Applications/" + name + ".app";
    target.application.canonicalURL = target.application.url;
    target.application.bundleIdentifier = "org." + name;
    target.source = source;
    return makeApplicationTarget(std::move(target));
}

// `count` window rows, windows 1… titled "w0"…, in a 400 pt list beside a
// 300 pt preview width, `rowCount` rows tall; no preview column unless asked.
inline SwitcherContentViewModel sampleWindowsModel(std::size_t count, std::int64_t rowCount,
                                                   bool showsPreviewColumn = false) {
    SwitcherContentViewModel m;
    m.geometry.listWidth = 400;
    m.geometry.previewWidth = 300;
    m.geometry.rowCount = rowCount;
    m.showsPreviewColumn = showsPreviewColumn;
    for (std::uint32_t i = 0; i < count; ++i) {
        m.targets.push_back(makeWindowTarget(sampleWindow(i + 1, "w" + std::to_string(i))));
    }
    return m;
}

}  // namespace vorsett::test
