#pragma once

#include <QImage>
#include <functional>
#include <vector>

#include "overlay/theme/OverlayThemeTokens.h"
#include "settings/AppSettings.h"

class QListWidget;

namespace vorsett {

// An application's icon for the settings window's list; a null image when
// none is known, and the list shows its placeholder symbol.
using ApplicationIconLookup =
    std::function<QImage(const AppSettings::CollapsedApplication& application)>;

// The settings window's list of applications: rows 32 points high, each with
// the application's 22-point icon and its name, shortened with an ellipsis
// when it is too long for the list (the list never scrolls sideways), on a
// clear background with the selection in the accent colour.
QListWidget* makeApplicationList(const std::vector<AppSettings::CollapsedApplication>& applications,
                                 const ApplicationIconLookup& iconOf,
                                 const OverlayThemeTokens& tokens, QSize size);

}  // namespace vorsett
