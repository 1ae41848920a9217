// The rise and fall rates of button inputs, which the on-screen driving
// controls read from the vehicle kit's settings. The kit's settings object
// provides them through this interface and installs itself when the kit
// starts; a control with no settings to read raises a fault.
#pragma once

namespace hl {

/// Rates in input units per second.
struct InputRates {
    float sensitivity = 0;  // rise while a button is held
    float gravity = 0;      // fall after it is released
};

class InputRatesSource {
  public:
    virtual ~InputRatesSource() = default;
    virtual InputRates input_rates() const = 0;

    /// The kit's settings, or nullptr while none are installed.
    static const InputRatesSource* kit() { return kit_; }
    /// Installs the kit's settings (nullptr removes them). The source must
    /// outlive every control that has read it.
    static void install(const InputRatesSource* s) { kit_ = s; }

  private:
    static inline const InputRatesSource* kit_ = nullptr;
};

}  // namespace hl
