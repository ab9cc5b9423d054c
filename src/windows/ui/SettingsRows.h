#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "overlay/theme/OverlayThemeTokens.h"
#include "platform/Color.h"

class QComboBox;
class QLabel;
class QString;
class QVBoxLayout;
class QWidget;

namespace vorsett {

// The building blocks of the settings window's panes.

// The colour of the settings' errors (the message line's), and of what does
// not work as the user asked: keys that cannot be caught, a tray icon with
// no tray. Drawn through `readableOnWindow`, as every fixed colour of the
// window's texts is.
inline constexpr Color settingsErrorColor = Color::rgb8(215, 58, 73);
// The colour of a permission that is allowed.
inline constexpr Color settingsAllowedColor = Color::rgb8(52, 168, 83);

// A settings row: title and optional description on the left, the control
// on the right. The description is also the control's accessible help.
QWidget* settingsRow(const OverlayThemeTokens& tokens, const std::string& titleKey,
                     const std::optional<std::string>& descriptionKey, QWidget* control);

// A note in secondary text under a row or section, wrapped to the pane's width.
QLabel* settingsHelpText(const OverlayThemeTokens& tokens, const QString& text);

// A titled section added to `pane`; its rows go into the returned layout.
QVBoxLayout* settingsSection(QVBoxLayout* pane, const OverlayThemeTokens& tokens,
                             const std::string& titleKey);

// A pop-up of the texts of `titleKeys` with `selected` chosen; `changed`
// gets the index the user picks.
QComboBox* choiceControl(const std::vector<std::string>& titleKeys, int selected,
                         std::function<void(int)> changed);

}  // namespace vorsett
