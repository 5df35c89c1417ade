// The current magnitude of variable stars by light-curve model.
#include "sky/variablestars.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr float nanf = std::numeric_limits<float>::quiet_NaN();

Tvariablefield curve(int model, double epoch, double period, float duration, int base, int amplitude) {
  Tvariablefield v;
  v.model = static_cast<std::uint8_t>(model);
  v.epoch = epoch;
  v.period = period;
  v.duration = duration;
  v.altmagnitude = 123;
  v.basemagnitude = static_cast<std::int16_t>(base);
  v.amplitude = static_cast<std::int16_t>(amplitude);
  return v;
}

TEST(VariableStars, EveryModelGivesItsMagnitude) {
  const double e = 2450000.0;  // epoch
  const int catalogue = 700;
  // The field's base is the faint end and base + amplitude the other; amplitudes are negative for a
  // brightening, positive for the eclipses below.
  const struct {
    const char* what;
    Tvariablefield v;
    double t;
    int expected;
  } cases[] = {
      {"fixed", curve(0, e, 10, nanf, 800, -300), e, 123},
      {"faint end", curve(1, e, 10, nanf, 800, -300), e, 800},
      {"bright end", curve(4, e, 10, nanf, 800, -300), e, 500},
      {"unknown model", curve(7, e, 10, nanf, 800, -300), e, catalogue},
      {"model 200", curve(200, e, 10, nanf, 800, -300), e, catalogue},
      // Eclipsing with a duration: base within duration / 2 of each epoch, base + amp between.
      {"eclipse at the epoch", curve(2, e, 10, 1.0f, 800, 300), e, 800},
      {"eclipse half a period later", curve(2, e, 10, 1.0f, 800, 300), e + 5, 1100},
      {"eclipse 0.4 d after", curve(2, e, 10, 1.0f, 800, 300), e + 0.4, 800},
      {"eclipse 0.6 d after", curve(2, e, 10, 1.0f, 800, 300), e + 0.6, 1100},
      // Before the epoch the phase is taken within its period, so the light curve goes on backwards in time.
      {"eclipse 0.4 d before", curve(2, e, 10, 1.0f, 800, 300), e - 0.4, 800},
      {"eclipse 3 d before", curve(2, e, 10, 1.0f, 800, 300), e - 3, 1100},
      {"eclipse 10.3 d before", curve(2, e, 10, 1.0f, 800, 300), e - 10.3, 800},
      // Eclipsing without a duration: a cosine from base at the epoch to base + amp half a period later.
      {"cosine eclipse at the epoch", curve(2, e, 10, nanf, 800, 300), e, 800},
      {"cosine eclipse a quarter later", curve(2, e, 10, nanf, 800, 300), e + 2.5, 950},
      {"cosine eclipse half a period later", curve(2, e, 10, nanf, 800, 300), e + 5, 1100},
      {"eclipse without period", curve(2, e, nan, 1.0f, 800, 300), e, catalogue},
      {"eclipse without epoch", curve(2, nan, 10, 1.0f, 800, 300), e, catalogue},
      {"eclipse with period 0", curve(2, e, 0, 1.0f, 800, 300), e, catalogue},
      // Pulsating without a duration: base + amp at the epoch, base half a period later.
      {"pulsation at maximum", curve(3, e, 100, nanf, 800, -300), e, 500},
      {"pulsation at minimum", curve(3, e, 100, nanf, 800, -300), e + 50, 800},
      // With a duration of 30 days: falling for 70 days, rising for 30.
      {"falling branch start", curve(3, e, 100, 30.0f, 800, -300), e, 500},
      {"falling branch middle", curve(3, e, 100, 30.0f, 800, -300), e + 35, 650},
      {"minimum", curve(3, e, 100, 30.0f, 800, -300), e + 70, 800},
      {"rising branch middle", curve(3, e, 100, 30.0f, 800, -300), e + 85, 650},
      {"rising branch a period earlier", curve(3, e, 100, 30.0f, 800, -300), e - 15, 650},
      {"falling branch a period earlier", curve(3, e, 100, 30.0f, 800, -300), e - 65, 650},
      {"pulsation without period", curve(3, e, nan, 30.0f, 800, -300), e, catalogue},
      // Outbursts: a quarter cosine over the 0.4 day before the epoch, then 10 hundredths a day.
      {"quiet", curve(5, e, nan, nanf, 1500, -600), e - 1, 1500},
      {"rising", curve(5, e, nan, nanf, 1500, -600), e - 0.2, 1075},
      {"peak", curve(5, e, nan, nanf, 1500, -600), e, 900},
      {"fading", curve(6, e, nan, nanf, 1500, -600), e + 20, 1100},
      {"back at base", curve(5, e, nan, nanf, 1500, -600), e + 60.5, 1500},
      {"outburst without epoch", curve(5, nan, nan, nanf, 1500, -600), e, 1500},
  };
  for (const auto& c : cases) EXPECT_EQ(varstarmagnitude(c.v, catalogue, c.t), c.expected) << c.what;
}

TEST(VariableStars, ReadInPlaceFromARecord) {
  Tstarrecord r;
  r.magnitude = 650;
  std::vector<std::uint8_t> plain;
  ASSERT_GT(encodestarrecord(r, plain), 0);
  EXPECT_EQ(varstarmagnitude(plain.data(), plain.data() + plain.size(), 2450000.0), 650);
  r.mask |= 1u << star_variable;
  r.variable = curve(2, 2450000.0, 2.867, 0.4f, 340, 150);  // an Algol-like curve
  std::vector<std::uint8_t> bytes;
  ASSERT_GT(encodestarrecord(r, bytes), 0);
  EXPECT_EQ(varstarmagnitude(bytes.data(), bytes.data() + bytes.size(), 2450000.0), 340);
  EXPECT_EQ(varstarmagnitude(bytes.data(), bytes.data() + bytes.size(), 2450001.0), 490);
  // A field cut short gives the catalogue magnitude.
  EXPECT_EQ(varstarmagnitude(bytes.data(), bytes.data() + bytes.size() - 1, 2450001.0), 650);
}

}  // namespace
