/*
 * Cuts a picture's draw plan to the rows decoded so far and finds the view area that new rows
 * cover.
 */
#include "browser/arrivingpicture.h"

#include <algorithm>

namespace orvani {

TRect ArrivedSource(const TPictureDraw& plan, int32_t rows) {
  TRect source = plan.Source;
  // rows is raised to Top first: with Source rows 100 to 300 and rows 40, Bottom becomes 100, an
  // empty source.
  source.Bottom = std::min(source.Bottom, std::max(rows, source.Top));
  return source;
}

TRect ArrivedViewBand(const TPictureDraw& plan, int32_t fromRow, int32_t toRow) {
  const int32_t top = std::max(fromRow, plan.Source.Top);
  const int32_t bottom = std::min(toRow, plan.Source.Bottom);
  if (top >= bottom || plan.Source.Left >= plan.Source.Right) {
    return {};
  }
  return {plan.Source.Left + plan.X, top + plan.Y, plan.Source.Right + plan.X, bottom + plan.Y};
}

} // namespace orvani
