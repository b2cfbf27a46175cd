// The six axis directions a pad reports as pad codes, in code order from 128:
// Y minus (stick up), X plus, Y plus, X minus, Z minus, Z plus. A Minus bind
// fires when its axis is below both its threshold and 0, a Plus bind when it
// is above both; with the threshold 0 that is any deflection past the dead
// zone in the bind's direction.
#pragma once

#include "input/game_pad_device.h"

#include <array>
#include <memory>

namespace Velox {
namespace InputSystem {

enum class Axis { kX, kY, kZ };

class VxAxisBind : public IVeloxGamePadKeyBind {
public:
    int GetCode() const override { return code_; }
    bool Test(const VxGamePadDevice& pad) const override;

protected:
    VxAxisBind(int code, Axis axis, bool plus, float threshold)
        : code_(code), axis_(axis), plus_(plus), threshold_(threshold) {}

private:
    int code_;
    Axis axis_;
    bool plus_;
    float threshold_;
};

#define VELOX_AXIS_BIND(Name, code, axis, plus)                                                    \
    class Name : public VxAxisBind {                                                               \
    public:                                                                                        \
        explicit Name(float threshold = 0.0f) : VxAxisBind(code, axis, plus, threshold) {}         \
    };
VELOX_AXIS_BIND(VxYAxisMinusBind, 128, Axis::kY, false)
VELOX_AXIS_BIND(VxXAxisPlusBind, 129, Axis::kX, true)
VELOX_AXIS_BIND(VxYAxisPlusBind, 130, Axis::kY, true)
VELOX_AXIS_BIND(VxXAxisMinusBind, 131, Axis::kX, false)
VELOX_AXIS_BIND(VxZAxisMinusBind, 132, Axis::kZ, false)
VELOX_AXIS_BIND(VxZAxisPlusBind, 133, Axis::kZ, true)
#undef VELOX_AXIS_BIND

constexpr int kAxisBindCount = 6;

// Gives a real pad room for the six binds and adds them (threshold 0), unless
// it has binds already; a null pad is left alone. Called for each pad that
// should report stick directions as codes.
void AddAxisBinds(VxGamePadDevice& pad);

} // namespace InputSystem
} // namespace Velox
