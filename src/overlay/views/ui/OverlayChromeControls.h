#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "overlay/theme/OverlayThemeTokens.h"
#include "overlay/theme/ui/MistHoverButton.h"
#include "overlay/theme/ui/OverlayImageLayerView.h"
#include "overlay/views/OverlayChromeButtonStyle.h"
#include "overlay/views/WindowStatusPresentation.h"
#include "platform/Font.h"
#include "platform/Runtime.h"

namespace vorsett {

// The chrome's button: an optional symbol, a title and a key hint on a fill
// that follows the pointer (at rest, inside, pressed).
class OverlayChromeButton : public MistHoverButton {
  public:
    explicit OverlayChromeButton(QWidget* parent = nullptr);

    // Shown instead of `labelTitle` while the pointer is inside.
    std::optional<std::string> hoverTitle;
    // Clear when idle and secondary text at rest; the control fills otherwise.
    bool usesInlineSearchStyle = false;
    // The symbol is tertiary text at rest.
    bool usesTertiarySymbol = false;
    // The title is drawn in the hint colour.
    bool usesHintTextForTitle = false;
    // The compact form keeps the title and drops the key hint.
    bool keepsTitleWhenCompact = false;
    Font hintFont = Font::system(12);
    // The symbol's inset from the left edge when it precedes a title.
    double sidePadding = 9;
    // Corner radius instead of the tokens' button radius.
    std::optional<double> cornerRadiusOverride;
    std::optional<std::string> symbolName;
    std::optional<std::string> fallbackSymbolName;
    // A fixed side for a centred symbol.
    std::optional<double> symbolSide;
    std::string labelTitle;
    std::optional<std::string> keyHint;
    std::optional<std::string> compactKeyHint;
    // Shows the compact form.
    bool keyOnly = false;
    // The width the title and hint may take; the title is shortened to fit.
    std::optional<double> maximumTextWidth;
    // The title starts at the left (after the symbol) instead of the centre.
    bool alignsTitleLeft = false;
    Font titleFont = Font::system(12.5);

    struct Title {
        std::string title;
        std::string keyHint;
        friend bool operator==(const Title&, const Title&) = default;
    };

    // The title and hint in the full or the compact form, with the title
    // shortened (in whole characters, ending in "…") so that title and hint
    // fit `maximumTextWidth` when `fitsWidth` is asked.
    Title attributedTitle(bool compact, bool fitsWidth) const;
    // The width of title and hint together, as drawn.
    double measuredWidth(const Title& title) const;
    // 22 with a symbol beside a title, else 0.
    double leadingSymbolWidth() const;
    // The shadow under the button's shape; none when it would not show.
    std::optional<chrome_button::Shadow> shadow() const {
        return chrome_button::shadow(tokens(), usesInlineSearchStyle);
    }
    // Title and hint colours for the current state; none without tokens.
    std::optional<chrome_button::TextColors> textColors() const;

    OverlayImageLayerView* symbolView() const { return symbolView_; }

    void applyTokens(const OverlayThemeTokens& tokens);
    void refreshAppearance() { updateAppearance(); }
    void updateAppearance() override;
    // Chooses, colours and places the symbol.
    void layoutSymbol();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    chrome_button::Interaction interaction() const { return {pointerIsInside(), isPressed()}; }

    OverlayImageLayerView* symbolView_;
};

// A state chip of the header, or the chip that stands for the states that
// do not fit.
class OverlayHeaderChip : public QWidget {
  public:
    explicit OverlayHeaderChip(QWidget* parent = nullptr);

    QLabel* label() const { return label_; }
    OverlayImageLayerView* symbolView() const { return symbolView_; }
    bool isSymbolOnly = false;
    bool isFolded = false;
    double labelTopInset = 0;

    void clear();
    void configure(const std::string& stateKey, const OverlayThemeTokens& tokens,
                   bool increaseContrast);
    void configureFolded(const std::vector<WindowStatusPresentation>& states,
                         const OverlayThemeTokens& tokens, bool increaseContrast);
    // The width the folded chip needs to show `count`; the label is untouched.
    double foldedWidth(std::int64_t count) const;
    void layoutChip();

    const std::optional<Color>& fill() const { return fill_; }
    double borderWidth() const { return borderWidth_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void setLayer(const OverlayThemeTokens& tokens, bool increaseContrast);

    QLabel* label_;
    OverlayImageLayerView* symbolView_;
    std::optional<Color> fill_;
    double borderWidth_ = 0;
    Color borderColor_;
};

// The rounded field-shaped surface behind the search control. Any click on
// it is a request, which its owner interprets.
class OverlaySearchSurface : public QWidget {
  public:
    explicit OverlaySearchSurface(QWidget* parent = nullptr);

    std::function<void()> searchRequested;
    void setLayer(std::optional<Color> fill, double borderWidth, Color borderColor);
    const std::optional<Color>& fill() const { return fill_; }
    double borderWidth() const { return borderWidth_; }

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    std::optional<Color> fill_;
    double borderWidth_ = 0;
    Color borderColor_;
};

// The ring drawn around the search surface while the field is edited.
class OverlayFocusRing : public QWidget {
  public:
    explicit OverlayFocusRing(QWidget* parent = nullptr);
    Color color;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// The search field. Editing commands that can leave the field (Escape, and
// the deleting and left-moving keys on an empty field) and Return are offered
// to the owner first. The field draws its own caret: the toolkit's inverts what
// lies under it and cannot take a colour.
class OverlaySearchField : public QLineEdit {
  public:
    enum class Command { cancel, deleteBackward, deleteForward, moveLeft, confirm };

    explicit OverlaySearchField(QWidget* parent = nullptr);
    ~OverlaySearchField() override;

    // The placeholder in secondary text and the caret in the search caret
    // colour.
    void applyTokens(const OverlayThemeTokens& tokens);
    // The caret's colour; the text colour until tokens are applied.
    Color caretColor() const;
    // Whether the caret is drawn now: the field has focus and the caret is
    // in the shown half of its blink.
    bool caretShown() const;

    // Returns true when the owner handled the command.
    std::function<bool(Command, Qt::KeyboardModifiers)> commandHandler;
    std::function<void()> editingDidBegin;
    std::function<void()> editingDidEnd;

    // An input method is composing text that is not committed yet.
    bool hasMarkedText() const { return hasMarkedText_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    // Shows the caret and starts its blink over, as after every edit or move.
    void restartCaretBlink();
    void stopCaretBlink();
    void toggleCaret();
    QRectF caretRect() const;

    bool hasMarkedText_ = false;
    std::optional<Color> caretColor_;
    bool caretOn_ = false;
    std::shared_ptr<RepeatingTimer> caretBlink_;
};

}  // namespace vorsett
