#include "windows/ui/ApplicationChooser.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/Confinement.h"
#include "windows/SettingsApplications.h"
#include "windows/ui/KeyboardFocus.h"
#include "windows/ui/WindowKit.h"

namespace vorsett {

namespace {

constexpr QSize listSize(360, 384);

}  // namespace

ApplicationChooser::ApplicationChooser(std::vector<AppSettings::CollapsedApplication> applications,
                                       const ApplicationIconLookup& iconOf, QWidget* parent)
    : QDialog(parent), applications_(std::move(applications)) {
    VORSETT_ASSERT_MAIN_QUEUE();
    setWindowTitle(localizedText("choose_application"));
    sortApplicationsByName(applications_);
    const OverlayThemeTokens tokens = windowTokens(*this);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(20, 16, 20, 16);
    stack->setSpacing(10);
    QLabel* heading = makeWindowLabel(localizedText("choose_application_prompt"), 10,
                                      QFont::DemiBold, tokens.primaryText, true);
    stack->addWidget(heading);
    list_ = makeApplicationList(applications_, iconOf, tokens, listSize);
    list_->setAccessibleName(heading->text());
    heading->setBuddy(list_);
    stack->addWidget(list_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel);
    add_ =
        buttons->addButton(localizedText("choose_application_add"), QDialogButtonBox::AcceptRole);
    add_->setDefault(true);
    add_->setEnabled(!applications_.empty());
    stack->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        const int row = list_->currentRow();
        if (row >= 0 && row < static_cast<int>(applications_.size())) {
            chosen_ = applications_[static_cast<std::size_t>(row)];
            accept();
        }
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(list_, &QListWidget::itemActivated, add_, &QPushButton::click);
    if (!applications_.empty()) {
        list_->setCurrentRow(0);
    }
    list_->setFocus(Qt::OtherFocusReason);
    keepKeyboardFocusPlain(*this);
}

}  // namespace vorsett
