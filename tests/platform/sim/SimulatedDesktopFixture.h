#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Installed.h"
#include "platform/VirtualRuntime.h"
#include "platform/sim/DesktopBuilder.h"
#include "platform/sim/SimulatedDesktop.h"
#include "platform/sim/SimulatedPorts.h"

namespace vorsett {

// A virtual runtime installed for the test, and helpers to build and read a
// simulated desktop on it.
class SimulatedDesktopTest : public ::testing::Test {
  protected:
    std::shared_ptr<VirtualRuntime> runtime = std::make_shared<VirtualRuntime>();
    ScopedInstall<Runtime> installRuntime{runtime};

    std::shared_ptr<SimulatedDesktop> build(DesktopBuilder& builder) {
        return builder.build(runtime);
    }

    static AXAttributeResult read(SimulatedDesktop& desktop, const AXElement& element,
                                  const std::string& attribute) {
        return desktop.accessibility()->copyAttributeValue(element, attribute);
    }

    static std::vector<AXElement> elementList(const AXAttributeResult& result) {
        std::vector<AXElement> list;
        if (result.value) {
            if (const AXArray* array = result.value->get<AXArray>()) {
                for (const auto& item : *array) {
                    if (const AXElement* element = item.get<AXElement>()) {
                        list.push_back(*element);
                    }
                }
            }
        }
        return list;
    }

    static std::string text(const AXAttributeResult& result) {
        if (result.value) {
            if (const std::string* value = result.value->get<std::string>()) {
                return *value;
            }
        }
        return "<none>";
    }
};

}  // namespace vorsett
