#pragma once

#include <QDialog>
#include <optional>
#include <vector>

#include "settings/AppSettings.h"
#include "windows/ui/SettingsApplicationList.h"

class QListWidget;
class QPushButton;

namespace vorsett {

// Asks the user for one of the installed applications, listed by the names
// the desktop shows them under, each with its icon, in name order. Typing
// finds one by its first letters; Return adds the selected one, Escape
// cancels. Main thread only.
class ApplicationChooser : public QDialog {
  public:
    ApplicationChooser(std::vector<AppSettings::CollapsedApplication> applications,
                       const ApplicationIconLookup& iconOf, QWidget* parent = nullptr);

    // The application the user chose; nothing until one was chosen.
    const std::optional<AppSettings::CollapsedApplication>& chosen() const { return chosen_; }
    QListWidget* list() const { return list_; }

  private:
    std::vector<AppSettings::CollapsedApplication> applications_;
    QListWidget* list_;
    QPushButton* add_;
    std::optional<AppSettings::CollapsedApplication> chosen_;
};

}  // namespace vorsett
