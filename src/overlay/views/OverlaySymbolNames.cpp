#include "overlay/views/OverlaySymbolNames.h"

#include <algorithm>

#include "overlay/views/PreviewColumn.h"
#include "overlay/views/WindowStatusPresentation.h"

namespace vorsett {

std::vector<std::string> OverlaySymbolNames::all() {
    std::vector<std::string> names{std::string(back),
                                   std::string(menu),
                                   std::string(clearSearch),
                                   std::string(secureInput),
                                   std::string(rootScope),
                                   std::string(windowTabsHeader),
                                   std::string(applicationPlaceholder)};
    for (std::vector<std::string> more :
         {WindowStatusPresentation::symbolNames(), previewFooterSymbolNames()}) {
        names.insert(names.end(), more.begin(), more.end());
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

}  // namespace vorsett
