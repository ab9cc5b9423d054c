#pragma once

#include <optional>
#include <string>

#include "overlay/theme/ui/MistHoverButton.h"

namespace vorsett {

// A small verb button: its label, optionally followed by a symbol.
class MistVerbButton : public MistHoverButton {
  public:
    MistVerbButton(QString label, std::optional<std::string> symbolName, QWidget* parent = nullptr);

    const QString& label() const { return label_; }
    const std::optional<std::string>& symbolName() const { return symbolName_; }

    void updateAppearance() override;
    QSize sizeHint() const override;

  private:
    QString label_;
    std::optional<std::string> symbolName_;
};

}  // namespace vorsett
