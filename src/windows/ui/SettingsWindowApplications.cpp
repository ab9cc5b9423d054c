#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <cassert>
#include <filesystem>

#include "overlay/theme/ui/MistSwitch.h"
#include "platform/Confinement.h"
#include "platform/DesktopEntry.h"
#include "platform/Strings.h"
#include "platform/Text.h"
#include "platform/qt/QtConversions.h"
#include "windows/ui/ApplicationChooser.h"
#include "windows/ui/SettingsApplicationList.h"
#include "windows/ui/SettingsRows.h"
#include "windows/ui/SettingsWindowController.h"
#include "windows/ui/ShortcutRecorderControl.h"
#include "windows/ui/WindowKit.h"

namespace vorsett {

namespace {

constexpr int detailWidth = 407;
constexpr int leftColumnWidth = 168;

}  // namespace

AppSettings::CollapsedApplication SettingsWindowController::applicationRecord(
    const std::string& bundleIdentifier) const {
    for (const AppSettings::CollapsedApplication& stored : settings_.collapsedApplications()) {
        if (stored.bundleIdentifier == bundleIdentifier) {
            return stored;
        }
    }
    if (dependencies_.runningApplications) {
        for (const RunningApplication& application : dependencies_.runningApplications()) {
            if (application.bundleIdentifier == bundleIdentifier) {
                return {bundleIdentifier, application.localizedName.value_or(bundleIdentifier),
                        application.bundleLocation};
            }
        }
    }
    if (dependencies_.locateApplication) {
        if (std::optional<std::string> path = dependencies_.locateApplication(bundleIdentifier)) {
            std::optional<AppSettings::CollapsedApplication> chosen =
                chosenApplicationRecord(*path, DesktopEntry::currentMessagesLocale());
            return {bundleIdentifier,
                    chosen ? chosen->name : std::filesystem::path(*path).stem().string(), *path};
        }
    }
    return {bundleIdentifier, bundleIdentifier, std::nullopt};
}

QWidget* SettingsWindowController::makeApplicationsPane() {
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
    applications_ = mergeApplicationSources(
        {customizedApplications(
             settings_,
             [this](const std::string& identifier) { return applicationRecord(identifier); }),
         running, installedSupportedApplications(dependencies_.locateApplication), keyed,
         addedApplications_});

    auto* pane = new QWidget();
    auto* columns = new QHBoxLayout(pane);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(8);
    auto* left = new QVBoxLayout();
    left->addWidget(makeWindowLabel(localizedText("settings_applications"), 8.5, QFont::DemiBold,
                                    tokens.secondaryText));
    QListWidget* list = makeApplicationList(applications_, dependencies_.applicationIcon, tokens,
                                            QSize(leftColumnWidth, 340));
    list->setAccessibleName(localizedText("settings_applications"));
    left->addWidget(list);
    auto* add = new QPushButton(localizedText("settings_add_application"));
    add->setAccessibleName(add->text());
    connect(add, &QPushButton::clicked, this, [this] { addApplication(); });
    addApplicationButton_ = add;
    left->addWidget(add, 0, Qt::AlignLeft);
    left->addStretch(1);
    columns->addLayout(left);
    // The line between the list and the detail.
    auto* separator = new QFrame();
    separator->setFrameShape(QFrame::VLine);
    separator->setFixedWidth(1);
    separator->setStyleSheet(QStringLiteral("background: %1; border: none;")
                                 .arg(toQColor(tokens.hairline).name(QColor::HexArgb)));
    columns->addWidget(separator);
    // The detail column is a widget of its own so that a new selection
    // replaces only it: the list stays, and with it the user's place and
    // what they have typed to find an application.
    auto* detailColumn = new QWidget();
    auto* detail = new QVBoxLayout(detailColumn);
    detail->setContentsMargins(0, 0, 0, 0);
    detail->setSpacing(0);
    columns->addWidget(detailColumn, 1);
    applicationList_ = list;
    applicationDetailColumn_ = detailColumn;

    int selected = applications_.empty() ? -1 : 0;
    for (std::size_t index = 0; index < applications_.size(); ++index) {
        if (applications_[index].bundleIdentifier == selectedApplication_) {
            selected = static_cast<int>(index);
            break;
        }
    }
    if (selected >= 0) {
        const QSignalBlocker quiet(list);
        list->setCurrentRow(selected);
    }
    rebuildApplicationDetail();
    connect(list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row < 0 || row >= static_cast<int>(applications_.size())) {
            return;
        }
        if (applications_[static_cast<std::size_t>(row)].bundleIdentifier == selectedApplication_) {
            return;
        }
        stopShortcutRecording();
        clearMessage();
        rebuildApplicationDetail();
        fitWindowToContent();
    });
    return pane;
}

void SettingsWindowController::rebuildApplicationDetail() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!applicationDetailColumn_) {
        return;
    }
    // Every recorder and switch of the pane lives in its detail.
    recorders_.clear();
    switches_.clear();
    discordServerIconsSwitch_ = nullptr;
    discordServerIconsReason_ = nullptr;
    lastDiscordServerIconStatus_.reset();
    auto* detail = qobject_cast<QVBoxLayout*>(applicationDetailColumn_->layout());
    assert(detail != nullptr && "the detail column is a vertical stack");
    while (QLayoutItem* item = detail->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            old->hide();
            // Later: the change may come from inside the old detail.
            old->deleteLater();
        }
        delete item;
    }
    // Shown at once, not when the event loop next turns (as a widget added
    // to a shown layout otherwise is), so the window fits around it now.
    const auto place = [detail](QWidget* content) {
        detail->addWidget(content);
        content->show();
        detail->addStretch(1);
    };
    const int row = applicationList_ ? applicationList_->currentRow() : -1;
    if (row < 0 || row >= static_cast<int>(applications_.size())) {
        // With nothing listed there is nothing to choose: the text says where
        // applications come from instead.
        const char* key =
            applications_.empty() ? "settings_no_applications" : "settings_select_application";
        place(settingsHelpText(windowTokens(*this), localizedText(key)));
        return;
    }
    const AppSettings::CollapsedApplication record = applications_[static_cast<std::size_t>(row)];
    // A selected application stays listed, even after its reset.
    if (std::none_of(addedApplications_.begin(), addedApplications_.end(), [&](const auto& added) {
            return added.bundleIdentifier == record.bundleIdentifier;
        })) {
        addedApplications_.push_back(record);
    }
    selectedApplication_ = record.bundleIdentifier;
    place(makeApplicationDetail(record));
}

QWidget* SettingsWindowController::makeApplicationDetail(
    const AppSettings::CollapsedApplication& application) {
    const OverlayThemeTokens tokens = windowTokens(*this);
    auto* detail = new QWidget();
    detail->setFixedWidth(detailWidth);
    auto* stack = new QVBoxLayout(detail);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(14);
    auto* names = new QVBoxLayout();
    names->setSpacing(2);
    // Names and identifiers come from desktop entries and may be long: they
    // are shortened with an ellipsis, never allowed to widen the window.
    const std::string shownName = singleLine(application.name);
    names->addWidget(makeElidedLabel(QString::fromStdString(shownName), 15, QFont::DemiBold,
                                     tokens.primaryText));
    names->addWidget(
        makeElidedLabel(QString::fromStdString(shownApplicationIdentifier(application)), 8.5,
                        QFont::Normal, tokens.secondaryText, Qt::ElideMiddle));
    stack->addLayout(names);

    const ApplicationLevel level = currentApplicationLevel(settings_, application.bundleIdentifier);
    const bool listsTabs = dependencies_.applicationListsTabs &&
                           dependencies_.applicationListsTabs(application.bundleIdentifier);
    const std::vector<ApplicationLevel> levels =
        applicationLevelsOffered(application.bundleIdentifier, level, listsTabs);
    std::vector<std::string> levelKeys;
    int selectedLevel = 0;
    for (std::size_t index = 0; index < levels.size(); ++index) {
        levelKeys.push_back("application_level_" + std::string(rawValue(levels[index])));
        if (levels[index] == level) {
            selectedLevel = static_cast<int>(index);
        }
    }
    QComboBox* levelControl =
        choiceControl(levelKeys, selectedLevel, [this, application, levels](int index) {
            if (index < 0 || index >= static_cast<int>(levels.size())) {
                return;
            }
            applyApplicationLevel(settings_, application, levels[static_cast<std::size_t>(index)]);
            notifyTabPresentationAndSettings();
        });
    levelControl->setAccessibleName(localizedText("settings_switcher_rows"));
    QVBoxLayout* rows = settingsSection(stack, tokens, "settings_switcher_rows");
    rows->addWidget(levelControl, 0, Qt::AlignLeft);
    if (std::find(levels.begin(), levels.end(), ApplicationLevel::tabs) == levels.end()) {
        // Where tabs can be read, this application shows none now; the
        // overlay would list them as soon as it did.
        const bool tabsReadable =
            dependencies_.tabsUnavailableReason && !dependencies_.tabsUnavailableReason();
        rows->addWidget(
            settingsHelpText(tokens, localizedText(tabsReadable ? "settings_tabs_not_shown"
                                                                : "settings_tabs_not_available")));
    }

    QVBoxLayout* keySection = settingsSection(stack, tokens, "settings_application_key");
    std::optional<KeyboardShortcut> key;
    for (const AppSettings::ApplicationKey& entry : settings_.applicationKeys()) {
        if (entry.application.bundleIdentifier == application.bundleIdentifier) {
            key = entry.key;
        }
    }
    ShortcutRecorderControl* recorder =
        makeRecorder(localizedFormat("application_key_for", shownName), key, false, true,
                     [this, application](const std::optional<KeyboardShortcut>& candidate) {
                         ShortcutCaptures::Outcome outcome =
                             captures_.captureApplicationKey(candidate, application);
                         // A key just given can be taken back at once.
                         if (outcome.accepted && selectedApplicationKeyRemoveButton_) {
                             selectedApplicationKeyRemoveButton_->setEnabled(true);
                         }
                         return outcome;
                     });
    auto* keyLine = new QHBoxLayout();
    keyLine->addWidget(makeElidedLabel(QString::fromStdString(
                                           localizedFormat("settings_open_app_scope", shownName)),
                                       10, QFont::Normal, tokens.primaryText),
                       1);
    keyLine->addWidget(recorder);
    keySection->addLayout(keyLine);
    auto* remove = new QPushButton(localizedText("settings_remove_app_key"));
    remove->setAccessibleName(
        QString::fromStdString(localizedFormat("application_key_remove", shownName)));
    remove->setEnabled(key.has_value());
    selectedApplicationKeyRemoveButton_ = remove;
    connect(remove, &QPushButton::clicked, this, [this, identifier = application.bundleIdentifier] {
        settings_.removeApplicationKey(identifier);
        // The button goes out of use with the key it removed; the focus
        // stays with the applications rather than falling to the pane bar.
        rebuildSelectedPaneLater([this] { focusApplicationList(); });
        if (settingsDidChange) {
            settingsDidChange();
        }
    });
    keySection->addWidget(remove, 0, Qt::AlignLeft);
    keySection->addWidget(settingsHelpText(tokens, localizedText("settings_app_key_numbers_help")));
    auto* numberKeys = new QPushButton(localizedText("settings_edit_number_keys"));
    connect(numberKeys, &QPushButton::clicked, this, [this] { showShortcuts(); });
    keySection->addWidget(numberKeys, 0, Qt::AlignLeft);

    if (std::optional<InstalledAppSupport> support =
            integrationSupport(application, dependencies_.locateApplication)) {
        QVBoxLayout* integration = settingsSection(
            stack, tokens, std::string(integrationSectionTitleKey(application.bundleIdentifier)));
        integration->addWidget(makeIntegrationOptions(*support));
    }

    auto* reset = new QPushButton(localizedText("restore_defaults"));
    reset->setAccessibleName(
        QString::fromStdString(localizedFormat("settings_reset_application", shownName)));
    connect(reset, &QPushButton::clicked, this, [this, identifier = application.bundleIdentifier] {
        settings_.resetApplicationSettings(identifier);
        settings_.removeApplicationKey(identifier);
        rebuildSelectedPaneLater();
        notifyTabPresentationAndSettings();
    });
    stack->addWidget(
        settingsRow(tokens, "settings_reset_title", "settings_restore_app_description", reset));
    return detail;
}

QWidget* SettingsWindowController::makeIntegrationOptions(const InstalledAppSupport& support) {
    const OverlayThemeTokens tokens = windowTokens(*this);
    auto* group = new QWidget();
    auto* rows = new QVBoxLayout(group);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (AppSupport::Option option : support.application.options) {
        const IntegrationOptionSwitch described = integrationOptionSwitch(option);
        const std::string settingKey(described.settingKey);
        if (option == AppSupport::Option::showServerIcons) {
            // Its state and whether it can be used follow the icon status.
            MistSwitch* icons = makeSwitch(std::string(described.titleKey), false,
                                           [this](bool on) { changeShowsDiscordServerIcons(on); });
            QWidget* row =
                settingsRow(tokens, std::string(described.titleKey),
                            std::string(rawValue(DiscordServerIconStatus::splitDisabled)), icons);
            discordServerIconsSwitch_ = icons;
            for (QLabel* label : row->findChildren<QLabel*>()) {
                if (label->wordWrap()) {
                    discordServerIconsReason_ = label;
                }
            }
            rows->addWidget(row);
            updateDiscordServerIconStatus();
            continue;
        }
        MistSwitch* control =
            makeSwitch(std::string(described.titleKey), settings_.defaults().boolForKey(settingKey),
                       [this, option, settingKey](bool on) {
                           settings_.defaults().set(settingKey, on);
                           if (option == AppSupport::Option::splitByServer) {
                               // The icon switch follows the new split state.
                               selectPane(SettingsPane::apps);
                           }
                           notifyTabPresentationAndSettings();
                       });
        rows->addWidget(
            settingsRow(tokens, std::string(described.titleKey), std::nullopt, control));
    }
    return group;
}

DiscordServerIconStatus SettingsWindowController::currentDiscordServerIconStatus() const {
    UserDefaults& defaults = settings_.defaults();
    return discordServerIconStatus(
        defaults.boolForKey(AppSettings::Key::splitsDiscordByServer),
        dependencies_.permissions->isScreenRecordingGranted(),
        hasScreenRecordingPermissionAtLaunch_,
        defaults.boolForKey(AppSettings::Key::screenRecordingRelaunchPending),
        dependencies_.discordServerIconAvailability ? dependencies_.discordServerIconAvailability()
                                                    : DiscordServerIconAvailability::unavailable);
}

bool SettingsWindowController::updateDiscordServerIconStatus() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!discordServerIconsSwitch_ || !discordServerIconsReason_) {
        return false;
    }
    const DiscordServerIconStatus status = currentDiscordServerIconStatus();
    if (lastDiscordServerIconStatus_ == status) {
        return false;
    }
    lastDiscordServerIconStatus_ = status;
    const bool available = status == DiscordServerIconStatus::available;
    discordServerIconsSwitch_->setEnabled(available);
    {
        const QSignalBlocker quiet(discordServerIconsSwitch_.data());
        discordServerIconsSwitch_->setChecked(
            available &&
            settings_.defaults().boolForKey(AppSettings::Key::showsDiscordServerIcons));
    }
    if (available) {
        discordServerIconsReason_->clear();
        discordServerIconsReason_->hide();
    } else {
        discordServerIconsReason_->setText(localizedText(rawValue(status)));
        discordServerIconsReason_->show();
    }
    discordServerIconsSwitch_->setAccessibleDescription(discordServerIconsReason_->text());
    return true;
}

void SettingsWindowController::changeShowsDiscordServerIcons(bool on) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (currentDiscordServerIconStatus() != DiscordServerIconStatus::available) {
        // Nothing to show yet: the switch goes back off and says why.
        lastDiscordServerIconStatus_.reset();
        updateDiscordServerIconStatus();
        return;
    }
    settings_.defaults().set(AppSettings::Key::showsDiscordServerIcons, on);
    notifyTabPresentationAndSettings();
}

void SettingsWindowController::addApplication() {
    VORSETT_ASSERT_MAIN_QUEUE();
    std::optional<std::string> file;
    if (dependencies_.chooseApplicationFile) {
        file = dependencies_.chooseApplicationFile(this);
    } else {
        // By the names the desktop shows, not by the file names of their
        // entries, which few users know.
        ApplicationChooser chooser(dependencies_.installedApplications
                                       ? dependencies_.installedApplications()
                                       : std::vector<AppSettings::CollapsedApplication>{},
                                   dependencies_.applicationIcon, this);
        chooser.exec();
        if (const std::optional<AppSettings::CollapsedApplication>& chosen = chooser.chosen()) {
            if (!chosen->path) {
                didChooseApplication(*chosen);
                return;
            }
            file = chosen->path;
        }
    }
    if (!file) {
        return;
    }
    std::optional<AppSettings::CollapsedApplication> record =
        chosenApplicationRecord(*file, DesktopEntry::currentMessagesLocale());
    if (!record) {
        showMessage(localizedString("collapsed_application_invalid"), MessageKind::error);
        return;
    }
    didChooseApplication(*record);
}

void SettingsWindowController::didChooseApplication(
    const AppSettings::CollapsedApplication& application) {
    VORSETT_ASSERT_MAIN_QUEUE();
    addedApplications_.push_back(application);
    selectedApplication_ = application.bundleIdentifier;
    selectPane(SettingsPane::apps);
}

void SettingsWindowController::focusApplicationList() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (applicationList_ && applicationList_->count() > 0) {
        applicationList_->setFocus(Qt::OtherFocusReason);
    } else if (addApplicationButton_) {
        addApplicationButton_->setFocus(Qt::OtherFocusReason);
    }
}

void SettingsWindowController::showShortcuts() {
    VORSETT_ASSERT_MAIN_QUEUE();
    clearMessage();
    selectPane(SettingsPane::keyboard);
    // The button that led here went with the pane it was on; the focus goes
    // to what it leads to, the number keys' switch, rather than back to the
    // pane left behind.
    MistSwitch* numbered = switchNamed(localizedString("numbered_shortcuts"));
    if (numbered != nullptr && numbered->isEnabled()) {
        numbered->setFocus(Qt::OtherFocusReason);
    } else {
        paneControl_->button(static_cast<int>(SettingsPane::keyboard))
            ->setFocus(Qt::OtherFocusReason);
    }
}

}  // namespace vorsett
