#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "platform/Installed.h"
#include "platform/Text.h"
#include "platform/TextMeasurer.h"

namespace vorsett::test {

// Text widths a test decides: exact widths for chosen strings, else a fixed
// advance per character (grapheme cluster) scaled by the font's size, so
// bolder or larger fonts measure wider.
class FakeTextMeasurer final : public TextMeasurer {
  public:
    double measuredTextWidth(const std::string& text, const Font& font) const override {
        auto exact = widths_.find(text);
        if (exact != widths_.end()) {
            return exact->second;
        }
        const double perCharacter = 7 * font.pointSize / 13 * (1 + font.weight / 4);
        return static_cast<double>(graphemeCount(text)) * perCharacter;
    }

    void setWidth(std::string text, double width) { widths_[std::move(text)] = width; }

  private:
    std::map<std::string, double> widths_;
};

// Installs a fake measurer for the lifetime of the object.
class ScopedFakeTextMeasurer {
  public:
    ScopedFakeTextMeasurer()
        : measurer_(std::make_shared<FakeTextMeasurer>()), install_(measurer_) {}
    FakeTextMeasurer& measurer() { return *measurer_; }

  private:
    std::shared_ptr<FakeTextMeasurer> measurer_;
    ScopedInstall<TextMeasurer> install_;
};

}  // namespace vorsett::test
