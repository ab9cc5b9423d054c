#pragma once

#include <QImage>
#include <QWidget>
#include <functional>
#include <optional>

#include "overlay/theme/OverlayThemeTokens.h"
#include "windows/InsightsContent.h"
#include "windows/ui/WindowKit.h"

class QVBoxLayout;

namespace vorsett {

class MistBackgroundView;

// A thin rounded bar showing one share: the track in the control fill, the
// share in the accent colour, never thinner than the bar is high.
class InsightsShareBar : public QWidget {
  public:
    InsightsShareBar(double fraction, const OverlayThemeTokens& tokens, QWidget* parent = nullptr);
    double fraction() const { return fraction_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    double fraction_;
    OverlayThemeTokens tokens_;
};

// The insights window: the number of switches, the shares beyond the
// system's switcher and from search, and the five applications switched to
// most. It reads the statistics each time it is shown. Main thread only.
class InsightsWindowController : public QWidget {
  public:
    struct Sources {
        std::function<SwitchStatistics()> statistics;
        ApplicationNameLookup applicationName;
        // An application's icon; a null image shows a placeholder symbol.
        std::function<QImage(const std::string&)> applicationIcon;
        // Where the window opens: the available area of the display the
        // overlay would open on. Without it, its screen's.
        VisibleFrame openingArea;
    };

    explicit InsightsWindowController(Sources sources, QWidget* parent = nullptr);

    // Reads the statistics, rebuilds and brings the window forward.
    void showWindow();
    // Rebuilds from the content last read (an appearance change).
    void rebuildInsights();

    const std::optional<InsightsContent>& content() const { return content_; }

    static constexpr int windowWidth = 520;

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QWidget* makeShareCell(const QString& title, const std::string& share, double fraction,
                           const QString& detail, const OverlayThemeTokens& tokens);
    // A row of the top applications, its count `countWidth` wide.
    QWidget* makeApplicationRow(const InsightsContent::Application& application,
                                const OverlayThemeTokens& tokens, int countWidth);

    Sources sources_;
    MistBackgroundView* background_;
    QVBoxLayout* contentStack_;
    QWidget* body_ = nullptr;
    std::optional<InsightsContent> content_;
};

}  // namespace vorsett
