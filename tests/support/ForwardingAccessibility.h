#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/Accessibility.h"

namespace vorsett::test {

// An accessibility port that passes every call, unchanged, to another one. A test derives
// from it to change the one or two calls it is about and leaves the wrapped port to answer
// the rest, so each such port shows only what it changes.
class ForwardingAccessibility : public Accessibility {
  public:
    explicit ForwardingAccessibility(std::shared_ptr<Accessibility> inner)
        : inner_(std::move(inner)) {}

    bool isProcessTrusted() override { return inner_->isProcessTrusted(); }
    bool isProcessTrustedWithPrompt(bool prompt) override {
        return inner_->isProcessTrustedWithPrompt(prompt);
    }
    AXElement applicationElement(ProcessIdentifier pid) override {
        return inner_->applicationElement(pid);
    }
    std::optional<ProcessIdentifier> processIdentifier(const AXElement& element) override {
        return inner_->processIdentifier(element);
    }
    AXError setMessagingTimeout(const AXElement& element, float seconds) override {
        return inner_->setMessagingTimeout(element, seconds);
    }
    AXAttributeResult copyAttributeValue(const AXElement& element,
                                         const std::string& attribute) override {
        return inner_->copyAttributeValue(element, attribute);
    }
    AXError setAttributeValue(const AXElement& element, const std::string& attribute,
                              const AXValue& value) override {
        return inner_->setAttributeValue(element, attribute, value);
    }
    AXActionNamesResult copyActionNames(const AXElement& element) override {
        return inner_->copyActionNames(element);
    }
    AXError performAction(const AXElement& element, const std::string& action) override {
        return inner_->performAction(element, action);
    }
    AXObserverResult createObserver(ProcessIdentifier pid, AXObserverCallback callback) override {
        return inner_->createObserver(pid, std::move(callback));
    }
    bool windowsShowTheirTabBars() const override { return inner_->windowsShowTheirTabBars(); }

  protected:
    // The wrapped port, for a derived port that asks it something of its own.
    Accessibility& inner() const { return *inner_; }

  private:
    std::shared_ptr<Accessibility> inner_;
};

}  // namespace vorsett::test
