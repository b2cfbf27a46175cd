/*
 * Decides when each axis bind fires and installs the six binds on a pad in code order 128..133;
 * AxisValue scales raw axis values past the dead zone.
 */
#include "input/axis_binds.h"

namespace Velox {
namespace InputSystem {

bool VxAxisBind::Test(const VxGamePadDevice& pad) const {
    float value = 0.0f;
    switch (axis_) {
    case Axis::kX:
        value = pad.GetX();
        break;
    case Axis::kY:
        value = pad.GetY();
        break;
    case Axis::kZ:
        value = pad.GetZ();
        break;
    }
    // The sign test keeps a nonzero threshold from firing on the wrong side: a Plus bind with
    // threshold -0.5 stays off at -0.2, because -0.2 is not above 0.
    return plus_ ? value > threshold_ && value > 0.0f : value < threshold_ && value < 0.0f;
}

void AddAxisBinds(VxGamePadDevice& pad) {
    if (pad.IsNull() || pad.GetBindCount() > 0) {
        return;
    }
    // Room comes first, since AddBind ignores a code that has no bind state.
    pad.GrowBindStates(kAxisBindCount);
    pad.AddBind(std::make_shared<VxYAxisMinusBind>());
    pad.AddBind(std::make_shared<VxXAxisPlusBind>());
    pad.AddBind(std::make_shared<VxYAxisPlusBind>());
    pad.AddBind(std::make_shared<VxXAxisMinusBind>());
    pad.AddBind(std::make_shared<VxZAxisMinusBind>());
    pad.AddBind(std::make_shared<VxZAxisPlusBind>());
}

float AxisValue(int raw) {
    constexpr int kDeadZone = 8192;
    if (raw > kDeadZone) {
        // The two divisors map the ends exactly: 32767 gives 24575/24575 = 1.0, and -32768 gives
        // -24576/24576 = -1.0.
        return static_cast<float>(raw - kDeadZone) / 24575.0f;
    }
    if (raw < -kDeadZone) {
        return static_cast<float>(raw + kDeadZone) / 24576.0f;
    }
    return 0.0f;
}

} // namespace InputSystem
} // namespace Velox
