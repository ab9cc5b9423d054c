#include "overlay/theme/ui/OverlayLayerViewTraits.h"

#include <QWidget>

#include "overlay/theme/ui/MistAccessibility.h"

namespace vorsett {

void applyOverlayLayerViewTraits(QWidget* view) {
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    view->setAttribute(Qt::WA_NoSystemBackground);
    view->setFocusPolicy(Qt::NoFocus);
    setMistAccessibleKind(view, MistAccessibleKind::hidden);
}

}  // namespace vorsett
