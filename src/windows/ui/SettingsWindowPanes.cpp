#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "overlay/theme/OverlayAppearanceEnvironment.h"
#include "overlay/theme/OverlayThemeCache.h"
#include "platform/Installed.h"
#include "platform/qt/QtSystemAppearance.h"

#include "overlay/theme/ui/MistSwitch.h"
#include "platform/Strings.h"
#include "windows/ui/SettingsWindow.h"
#include "windows/ui/ShortcutRecorderControl.h"
#include "windows/ui/WindowKit.h"

namespace vorsett {

namespace {

// A settings row: title and optional description on the left, the control
// on the right.
QWidget* settingsRow(const OverlayThemeTokens& tokens, const std::string& titleKey,
                     const std::optional<std::string>& descriptionKey, QWidget* control) {
    auto* row = new QWidget();
    row->setMinimumHeight(42);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 6, 0, 6);
    line->setSpacing(12);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(
        makeWindowLabel(localizedText(titleKey), 10, QFont::Normal, tokens.primaryText));
    if (descriptionKey) {
        auto* description = makeWindowLabel(localizedText(*descriptionKey), 8.5, QFont::Normal,
                                            tokens.secondaryText, true);
        texts->addWidget(description);
        control->setAccessibleDescription(description->text());
    }
    line->addLayout(texts, 1);
    line->addWidget(control, 0, Qt::AlignVCenter);
    return row;
}

QVBoxLayout* section(QVBoxLayout* pane, const OverlayThemeTokens& tokens,
                     const std::string& titleKey) {
    auto* heading =
        makeWindowLabel(localizedText(titleKey), 8.5, QFont::DemiBold, tokens.secondaryText);
    pane->addWidget(heading);
    auto* rows = new QVBoxLayout();
    rows->setSpacing(0);
    pane->addLayout(rows);
    return rows;
}

QComboBox* choice(const std::vector<std::string>& titleKeys, int selected,
                  std::function<void(int)> changed) {
    auto* box = new QComboBox();
    for (const std::string& key : titleKeys) {
        box->addItem(localizedText(key));
    }
    box->setCurrentIndex(selected);
    QObject::connect(box, &QComboBox::currentIndexChanged, box, std::move(changed));
    return box;
}

}  // namespace

QWidget* SettingsWindow::makeGeneralPane() {
    const OverlayThemeTokens tokens = windowTokens(*this);
    UserDefaults& defaults = settings_.defaults();
    auto* pane = new QWidget();
    auto* stack = new QVBoxLayout(pane);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(14);

    QVBoxLayout* permissions = section(stack, tokens, "settings_permissions");
    const auto permissionRow = [&](const std::string& titleKey, const std::string& descriptionKey,
                                   bool granted, std::function<void()> request) {
        QWidget* trailing;
        if (granted) {
            trailing = makeWindowLabel(localizedText("permission_allowed"), 10, QFont::Medium,
                                       Color::rgb8(52, 168, 83));
        } else {
            auto* button = new QPushButton(localizedText("settings_permission_how"));
            connect(button, &QPushButton::clicked, this, std::move(request));
            trailing = button;
        }
        permissions->addWidget(settingsRow(tokens, titleKey, descriptionKey, trailing));
    };
    permissionRow("welcome_accessibility_title", "welcome_accessibility_description",
                  dependencies_.permissions->isAccessibilityGranted(),
                  [this] { dependencies_.permissions->requestAccessibility(); });
    permissionRow("welcome_previews_title", "welcome_previews_description",
                  dependencies_.permissions->isScreenRecordingGranted(),
                  [this] { dependencies_.permissions->requestScreenRecording(); });

    QVBoxLayout* general = section(stack, tokens, "settings_general");
    const bool previews = defaults.boolForKey(AppSettings::Key::previewsEnabled);
    general->addWidget(settingsRow(
        tokens, "settings_previews", "settings_previews_description",
        makeSwitch("settings_previews", previews, [this](bool on) {
            settings_.defaults().set(AppSettings::Key::previewsEnabled, on);
            // Pictures of windows are not kept once the user turned them off.
            if (!on && dependencies_.clearPreviewCache) {
                dependencies_.clearPreviewCache();
            }
            if (MistSwitch* visits = switchNamed(localizedString("settings_tab_visit_previews"))) {
                visits->setEnabled(on);
            }
            settingsChanged();
        })));
    MistSwitch* tabVisits =
        makeSwitch("settings_tab_visit_previews",
                   defaults.boolForKey(AppSettings::Key::tabVisitPreviewsEnabled), [this](bool on) {
                       settings_.defaults().set(AppSettings::Key::tabVisitPreviewsEnabled, on);
                       settingsChanged();
                   });
    tabVisits->setEnabled(previews);
    general->addWidget(settingsRow(tokens, "settings_tab_visit_previews",
                                   "settings_tab_visit_previews_description", tabVisits));
    general->addWidget(settingsRow(
        tokens, "settings_launch_at_login", "welcome_launch_description",
        makeSwitch("settings_launch_at_login", defaults.boolForKey(AppSettings::Key::launchAtLogin),
                   [this](bool on) {
                       settings_.defaults().set(AppSettings::Key::launchAtLogin, on);
                       if (std::optional<std::string> error =
                               dependencies_.launchAtLogin->setEnabled(on)) {
                           settings_.defaults().set(AppSettings::Key::launchAtLogin,
                                                    dependencies_.launchAtLogin->isEnabled());
                           showMessage(localizedFormat("launch_at_login_error", *error));
                           return;
                       }
                       settingsChanged();
                   })));
    general->addWidget(settingsRow(
        tokens, "settings_menu_bar_icon", std::nullopt,
        makeSwitch("settings_menu_bar_icon", defaults.boolForKey(AppSettings::Key::showMenuBarIcon),
                   [this](bool on) {
                       settings_.defaults().set(AppSettings::Key::showMenuBarIcon, on);
                       settingsChanged();
                   })));
    general->addWidget(settingsRow(
        tokens, "settings_group_non_visible", "settings_group_non_visible_description",
        makeSwitch("settings_group_non_visible",
                   defaults.boolForKey(AppSettings::Key::groupsNonVisibleTargets), [this](bool on) {
                       settings_.defaults().set(AppSettings::Key::groupsNonVisibleTargets, on);
                       if (tabPresentationDidChange) {
                           tabPresentationDidChange();
                       }
                       settingsChanged();
                   })));
    stack->addStretch(1);
    return pane;
}

QWidget* SettingsWindow::makeKeyboardPane() {
    const OverlayThemeTokens tokens = windowTokens(*this);
    auto* pane = new QWidget();
    auto* stack = new QVBoxLayout(pane);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(14);
    using Candidate = std::optional<KeyboardShortcut>;

    QVBoxLayout* global = section(stack, tokens, "settings_global_shortcuts");
    const bool customReverse = settings_.hasCustomReverseShortcut();
    global->addWidget(settingsRow(
        tokens, "shortcut_forward",
        customReverse ? "settings_custom_reverse_description"
                      : "shortcut_reverse_shift_description",
        makeRecorder(
            localizedString("shortcut_forward"), settings_.forwardShortcut(), false, false,
            [this](const Candidate& c) { return captures_.captureOpeningShortcut(c, false); })));
    if (customReverse) {
        global->addWidget(settingsRow(
            tokens, "shortcut_reverse", std::nullopt,
            makeRecorder(
                localizedString("shortcut_reverse"), settings_.reverseShortcut(), false, false,
                [this](const Candidate& c) { return captures_.captureOpeningShortcut(c, true); })));
    }
    global->addWidget(settingsRow(
        tokens, "shortcut_search", std::nullopt,
        makeRecorder(localizedString("shortcut_search"), settings_.searchShortcut(), true, false,
                     [this](const Candidate& c) { return captures_.captureSearchShortcut(c); })));
    global->addWidget(settingsRow(
        tokens, "shortcut_current_application", "shortcut_current_application_description",
        makeRecorder(localizedString("shortcut_current_application"),
                     settings_.currentApplicationShortcut(), true, false,
                     [this](const Candidate& c) {
                         return captures_.captureCurrentApplicationShortcut(c);
                     })));

    QVBoxLayout* overlay = section(stack, tokens, "settings_in_overlay");
    const ShortcutCaptures::NumberedShortcuts numbered = captures_.numberedShortcuts();
    MistSwitch* numberedSwitch = makeSwitch("numbered_shortcuts", numbered.on, [this](bool on) {
        settings_.defaults().set(AppSettings::Key::numberedShortcutsEnabled, on);
        if (settingsDidChange) {
            settingsDidChange();
        }
    });
    numberedSwitch->setEnabled(numbered.enabled);
    QWidget* numberedRow = settingsRow(tokens, "numbered_shortcuts", std::nullopt, numberedSwitch);
    auto* numberedDescription = makeWindowLabel(QString::fromStdString(numbered.description), 8.5,
                                                QFont::Normal, tokens.secondaryText, true);
    static_cast<QVBoxLayout*>(static_cast<QHBoxLayout*>(numberedRow->layout())->itemAt(0)->layout())
        ->addWidget(numberedDescription);
    overlay->addWidget(numberedRow);
    overlay->addWidget(settingsRow(
        tokens, "shortcut_rows_cycle", "shortcut_rows_cycle_description",
        makeRecorder(localizedString("shortcut_rows_cycle"), settings_.rowsCycleKey(), true, true,
                     [this](const Candidate& c) { return captures_.captureRowsCycleKey(c); })));
    overlay->addWidget(settingsRow(
        tokens, "shortcut_group_toggle", "shortcut_group_toggle_description",
        makeRecorder(localizedString("shortcut_group_toggle"), settings_.groupToggleKey(), true,
                     true,
                     [this](const Candidate& c) { return captures_.captureGroupToggleKey(c); })));

    auto* editKeys = new QPushButton(localizedText("settings_edit_app_keys"));
    connect(editKeys, &QPushButton::clicked, this, [this] {
        clearMessage();
        selectPane(SettingsPane::apps);
    });
    stack->addWidget(
        settingsRow(tokens, "settings_app_keys", "settings_app_keys_location", editKeys));
    auto* restore = new QPushButton(localizedText("restore_defaults"));
    restore->setAccessibleName(localizedText("settings_restore_shortcuts"));
    connect(restore, &QPushButton::clicked, this, [this] {
        captures_.restoreShortcutDefaults();
        rebuildSelectedPaneLater();
        if (settingsDidChange) {
            settingsDidChange();
        }
    });
    stack->addWidget(settingsRow(tokens, "settings_restore_shortcuts",
                                 "settings_restore_shortcuts_description", restore));
    stack->addStretch(1);
    return pane;
}

QWidget* SettingsWindow::makeAppearancePane() {
    const OverlayThemeTokens tokens = windowTokens(*this);
    auto* pane = new QWidget();
    auto* stack = new QVBoxLayout(pane);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(14);
    QVBoxLayout* look = section(stack, tokens, "settings_appearance");
    const auto store = [this](std::string_view key, std::string_view raw) {
        settings_.defaults().set(key, std::string(raw));
        settingsChanged();
    };
    // The two themes as pictures of the overlay in each, for the appearance
    // and density chosen now.
    auto* themes = new QWidget();
    auto* themeLine = new QHBoxLayout(themes);
    themeLine->setContentsMargins(0, 0, 0, 0);
    const AppSettings::OverlayAppearance chosen = settings_.overlayAppearance();
    const AppearanceName appearance = chosen == AppSettings::OverlayAppearance::dark
                                          ? AppearanceName::darkAqua
                                      : chosen == AppSettings::OverlayAppearance::light
                                          ? AppearanceName::aqua
                                          : QtSystemAppearance::appearanceOfPalette(palette());
    const OverlayAppearanceEnvironment environment =
        Installed<SystemAppearance>::isInstalled()
            ? OverlayAppearanceEnvironment::forAppearance(appearance)
            : OverlayAppearanceEnvironment{isDarkAppearance(appearance)};
    const SystemColors system = Installed<SystemAppearance>::isInstalled()
                                    ? environment.systemColors(Installed<SystemAppearance>::get())
                                    : QtSystemAppearance::colorsOfPalette(palette());
    for (OverlayTheme theme : {OverlayTheme::mist, OverlayTheme::native}) {
        const bool selected = settings_.overlayTheme() == theme;
        auto* button = new QToolButton();
        button->setCheckable(true);
        button->setChecked(selected);
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setText(localizedText(theme == OverlayTheme::mist ? "settings_theme_mist"
                                                                  : "settings_theme_native"));
        button->setAccessibleName(button->text());
        button->setIconSize(QSize(164, 104));
        button->setIcon(QIcon(QPixmap::fromImage(themePreviewImage(
            themePreviewShapes(OverlayThemeCache::tokens(theme, environment), system, selected,
                               settings_.defaults().boolForKey(AppSettings::Key::previewsEnabled),
                               settings_.density() == Density::comfortable),
            devicePixelRatioF()))));
        connect(button, &QToolButton::clicked, this, [this, theme] {
            settings_.defaults().set(AppSettings::Key::overlayTheme, std::string(rawValue(theme)));
            settingsChanged();
            rebuildSelectedPaneLater();
        });
        themeLine->addWidget(button);
    }
    themeLine->addStretch(1);
    look->addWidget(settingsRow(tokens, "settings_theme", "settings_theme_description", themes));
    look->addWidget(settingsRow(
        tokens, "settings_overlay_appearance", std::nullopt,
        choice(
            {"settings_appearance_system", "settings_appearance_light", "settings_appearance_dark"},
            static_cast<int>(settings_.overlayAppearance()), [this, store](int index) {
                store(AppSettings::Key::overlayAppearance,
                      rawValue(static_cast<AppSettings::OverlayAppearance>(index)));
                // The theme pictures follow the chosen appearance.
                rebuildSelectedPaneLater();
            })));
    look->addWidget(settingsRow(
        tokens, "settings_density", std::nullopt,
        choice({"settings_density_compact", "settings_density_comfortable"},
               settings_.density() == Density::comfortable ? 1 : 0, [this, store](int index) {
                   store(AppSettings::Key::density, index == 1 ? "comfortable" : "compact");
                   rebuildSelectedPaneLater();
               })));
    look->addWidget(
        settingsRow(tokens, "settings_display", std::nullopt,
                    choice({"settings_display_all", "settings_display_focused",
                            "settings_display_main", "settings_display_mouse"},
                           static_cast<int>(settings_.displayVisibility()), [this](int index) {
                               settings_.setDisplayVisibility(
                                   static_cast<AppSettings::DisplayVisibility>(index));
                               settingsChanged();
                           })));
    stack->addStretch(1);
    return pane;
}

QWidget* SettingsWindow::makeApplicationsPane() {
    const OverlayThemeTokens tokens = windowTokens(*this);
    std::vector<AppSettings::CollapsedApplication> running;
    if (dependencies_.runningApplications) {
        for (const RunningApplication& application : runningApplicationsForSettings(
                 dependencies_.runningApplications(), dependencies_.ownBundleIdentifier)) {
            running.push_back({*application.bundleIdentifier,
                               application.localizedName.value_or(*application.bundleIdentifier),
                               application.bundleLocation});
        }
    }
    std::vector<AppSettings::CollapsedApplication> keyed;
    for (const AppSettings::ApplicationKey& entry : settings_.applicationKeys()) {
        keyed.push_back(entry.application);
    }
    const auto recordOf = [&running](const std::string& identifier) {
        for (const auto& record : running) {
            if (record.bundleIdentifier == identifier) {
                return record;
            }
        }
        return AppSettings::CollapsedApplication{identifier, identifier, std::nullopt};
    };
    applications_ =
        mergeApplicationSources({customizedApplications(settings_, recordOf), running, keyed});

    auto* pane = new QWidget();
    auto* columns = new QHBoxLayout(pane);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(17);
    auto* left = new QVBoxLayout();
    left->addWidget(makeWindowLabel(localizedText("settings_applications"), 8.5, QFont::DemiBold,
                                    tokens.secondaryText));
    auto* list = new QListWidget();
    list->setFixedSize(168, 340);
    list->setAccessibleName(localizedText("settings_applications"));
    for (const auto& application : applications_) {
        list->addItem(QString::fromStdString(application.name));
    }
    left->addWidget(list);
    left->addStretch(1);
    columns->addLayout(left);
    auto* detail = new QVBoxLayout();
    columns->addLayout(detail, 1);

    int selected = applications_.empty() ? -1 : 0;
    for (std::size_t index = 0; index < applications_.size(); ++index) {
        if (applications_[index].bundleIdentifier == selectedApplication_) {
            selected = static_cast<int>(index);
        }
    }
    if (selected >= 0) {
        selectedApplication_ = applications_[static_cast<std::size_t>(selected)].bundleIdentifier;
        detail->addWidget(makeApplicationDetail(applications_[static_cast<std::size_t>(selected)]));
        list->setCurrentRow(selected);
    }
    detail->addStretch(1);
    connect(list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row < 0 || row >= static_cast<int>(applications_.size())) {
            return;
        }
        const std::string identifier =
            applications_[static_cast<std::size_t>(row)].bundleIdentifier;
        if (identifier == selectedApplication_) {
            return;
        }
        stopShortcutRecording();
        selectedApplication_ = identifier;
        rebuildSelectedPaneLater();
    });
    return pane;
}

QWidget* SettingsWindow::makeApplicationDetail(
    const AppSettings::CollapsedApplication& application) {
    const OverlayThemeTokens tokens = windowTokens(*this);
    auto* detail = new QWidget();
    auto* stack = new QVBoxLayout(detail);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(makeWindowLabel(QString::fromStdString(application.name), 13, QFont::DemiBold,
                                     tokens.primaryText));
    const ApplicationLevel level = currentApplicationLevel(settings_, application.bundleIdentifier);
    const std::vector<ApplicationLevel> levels =
        applicationLevelsOffered(application.bundleIdentifier, level);
    std::vector<std::string> levelKeys;
    int selectedLevel = 0;
    for (std::size_t index = 0; index < levels.size(); ++index) {
        levelKeys.push_back("application_level_" + std::string(rawValue(levels[index])));
        if (levels[index] == level) {
            selectedLevel = static_cast<int>(index);
        }
    }
    QComboBox* levelControl =
        choice(levelKeys, selectedLevel, [this, application, levels](int index) {
            if (index < 0 || index >= static_cast<int>(levels.size())) {
                return;
            }
            applyApplicationLevel(settings_, application, levels[static_cast<std::size_t>(index)]);
            if (tabPresentationDidChange) {
                tabPresentationDidChange();
            }
            if (settingsDidChange) {
                settingsDidChange();
            }
        });
    levelControl->setAccessibleName(localizedText("settings_switcher_rows"));
    stack->addWidget(settingsRow(tokens, "settings_switcher_rows", std::nullopt, levelControl));

    std::optional<KeyboardShortcut> key;
    for (const AppSettings::ApplicationKey& entry : settings_.applicationKeys()) {
        if (entry.application.bundleIdentifier == application.bundleIdentifier) {
            key = entry.key;
        }
    }
    ShortcutRecorderControl* recorder =
        makeRecorder(localizedFormat("application_key_for", application.name), key, false, true,
                     [this, application](const std::optional<KeyboardShortcut>& candidate) {
                         return captures_.captureApplicationKey(candidate, application);
                     });
    auto* remove = new QPushButton(localizedText("settings_remove_app_key"));
    remove->setEnabled(key.has_value());
    connect(remove, &QPushButton::clicked, this, [this, identifier = application.bundleIdentifier] {
        settings_.removeApplicationKey(identifier);
        rebuildSelectedPaneLater();
        if (settingsDidChange) {
            settingsDidChange();
        }
    });
    auto* keyControls = new QWidget();
    auto* keyLine = new QHBoxLayout(keyControls);
    keyLine->setContentsMargins(0, 0, 0, 0);
    keyLine->addWidget(recorder);
    keyLine->addWidget(remove);
    stack->addWidget(
        settingsRow(tokens, "settings_app_key", "settings_app_key_description", keyControls));

    auto* reset = new QPushButton(localizedText("restore_defaults"));
    reset->setAccessibleName(
        QString::fromStdString(localizedFormat("settings_reset_application", application.name)));
    connect(reset, &QPushButton::clicked, this, [this, identifier = application.bundleIdentifier] {
        settings_.resetApplicationSettings(identifier);
        settings_.removeApplicationKey(identifier);
        rebuildSelectedPaneLater();
        if (tabPresentationDidChange) {
            tabPresentationDidChange();
        }
        if (settingsDidChange) {
            settingsDidChange();
        }
    });
    stack->addWidget(
        settingsRow(tokens, "settings_reset_title", "settings_restore_app_description", reset));
    return detail;
}

}  // namespace vorsett
