// libFuzzer target: in-the-hoop params of arbitrary JSON text carried from a
// rectangle to a moved copy (by the affine and by a point map) and given
// automatic openings: every call must answer without aborting.
#include <cstdint>
#include <string_view>

#include "engine/ith/ith_template.h"
#include "engine/ith/ith_transport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using engine::ith::Json;
  const Json params = Json::parse(std::string_view(reinterpret_cast<const char*>(data), size), nullptr, false);
  if (params.is_discarded()) return 0;
  const auto corner = [](double x, double y) {
    return engine::model::Anchor{{x, y}, std::nullopt, std::nullopt, false};
  };
  const engine::model::Path before{{{{corner(0, 0), corner(100, 0), corner(100, 60), corner(0, 60)}, true}}};
  const engine::model::Path after{{{{corner(5, 0), corner(105, 0), corner(105, 60), corner(5, 60)}, true},
                                   {{corner(0, 0), corner(1, 0), corner(1, 1)}, true}}};
  (void)engine::ith::withAutoOpenings(before, params);
  (void)engine::ith::transportIthParams(before, before, params, std::nullopt);
  std::vector<engine::geometry::Point> points = engine::ith::ithCarriedPoints(before, params);
  for (auto& p : points) p.y += 1;
  (void)engine::ith::transportIthParams(before, after, params, points);
  return 0;
}
