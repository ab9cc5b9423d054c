#pragma once

#include "overlay/theme/ui/MistHoverButton.h"

namespace vorsett {

// The large button that starts or continues a step; a default one answers
// the Return key and shows its symbol.
class MistStartButton : public MistHoverButton {
  public:
    MistStartButton(QString label, bool isDefault, QWidget* parent = nullptr);

    const QString& label() const { return label_; }
    bool isDefault() const { return isDefault_; }

    void updateAppearance() override;
    QSize sizeHint() const override;

  private:
    QString label_;
    bool isDefault_;
};

}  // namespace vorsett
