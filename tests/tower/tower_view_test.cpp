// The tower view paints by copying prepared bands and repaints only the bands
// whose look changed. What ends up on screen after any run of changes must be
// the picture drawn in one piece for the state reached: no glow left behind
// beside a neighbour, no seam between bands, at any pixel ratio.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTest>

#include <array>

#include "device/device_codes.h"
#include "device/pitch_table.h"
#include "link/tower_protocol.h"
#include "served_tower.h"
#include "tower/server/tower_server.h"
#include "tower/window/tower_painter.h"
#include "tower/window/tower_view.h"

namespace qv::tower {
namespace {

using link::Opcode;
using link::Request;
using Lit = std::array<bool, kUnitCount>;

class TowerViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(tower_.Start());
        view_.resize(view_.sizeHint());
        view_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view_));
    }

    // Steady light on the units marked lit, the others off; the buzzer
    // sounding its first pitch without end, or stopped.
    void Show(const Lit& lit, bool sounding) {
        for (std::size_t unit = 0; unit < kUnitCount; ++unit) {
            const LightCode code = lit[unit] ? LightCode::Steady : LightCode::Off;
            ASSERT_TRUE(tower_.client->Send(
                Request{Opcode::SetLight,
                        {ByteOf(kUnitCode[unit]), static_cast<std::uint8_t>(code), 0, 0}}));
        }
        const BuzzerCode buzzer = sounding ? BuzzerCode::Continuous : BuzzerCode::Stop;
        ASSERT_TRUE(tower_.client->Send(
            Request{Opcode::SetBuzzer,
                    {static_cast<std::uint8_t>(buzzer), 0, kDefaultPitchCode, kDefaultPitchCode}}));
        ASSERT_TRUE(QTest::qWaitFor([&] {
            const TowerState& state = tower_.server.State();
            for (std::size_t unit = 0; unit < kUnitCount; ++unit) {
                if ((state.Lights()[unit] != 0) != lit[unit]) {
                    return false;
                }
            }
            return (state.Buzzer().code != 0) == sounding;
        }));
        // As at a pattern's edge: only what changed is painted again.
        view_.Refresh();
        QCoreApplication::processEvents();
    }

    QImage OnScreen() const {
        return view_.screen()
            ->grabWindow(view_.winId())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }

    QImage DrawnWhole(const Lit& lit, bool sounding) const {
        const qreal ratio = view_.devicePixelRatioF();
        QImage whole(view_.size() * ratio, QImage::Format_RGB32);
        whole.setDevicePixelRatio(ratio);
        QPainter p(&whole);
        TowerLook shown;
        shown.lit = lit;
        shown.sounding = sounding;
        PaintTower(p, view_.size(), mounted_, shown);
        PaintCaptions(p, view_.size(), mounted_, tower_.server.State().Lights(), view_.font(),
                      QRegion(view_.rect()));
        return whole;
    }

    // The largest difference of any colour channel, and where it is.
    static std::pair<int, QPoint> LargestDifference(const QImage& a, const QImage& b) {
        std::pair<int, QPoint> worst{0, {}};
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y);
                const QRgb q = b.pixel(x, y);
                const int d =
                    std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
                if (d > worst.first) {
                    worst = {d, QPoint(x, y)};
                }
            }
        }
        return worst;
    }

    void ExpectWhole(const Lit& lit, bool sounding, const std::string& step) {
        const QImage shown = OnScreen();
        const QImage whole = DrawnWhole(lit, sounding);
        ASSERT_EQ(shown.size(), whole.size()) << step;
        const auto [difference, where] = LargestDifference(shown, whole);
        EXPECT_LE(difference, 2) << step << ": off by " << difference << " at " << where.x() << ","
                                 << where.y();
    }

    tests::ServedTower tower_;
    std::array<bool, kUnitCount> mounted_{true, true, true, true, true};
    TowerView view_{tower_.server};
};

// Each step turns single units and pairs of neighbours on and off, so every
// band sees its own light and each neighbour's glow come and go.
constexpr std::array<std::pair<Lit, bool>, 9> kSteps{{
    {{false, false, false, false, false}, false},
    {{false, false, true, false, false}, false},
    {{false, true, false, true, false}, false},
    {{true, true, true, true, true}, true},
    {{true, false, true, false, true}, true},
    {{false, false, false, false, true}, false},
    {{true, true, false, false, false}, true},
    {{false, false, false, true, true}, false},
    {{false, false, false, false, false}, false},
}};

TEST_F(TowerViewTest, RepaintedBandsAddUpToThePictureDrawnWhole) {
    for (std::size_t i = 0; i < kSteps.size(); ++i) {
        Show(kSteps[i].first, kSteps[i].second);
        ExpectWhole(kSteps[i].first, kSteps[i].second, "step " + std::to_string(i));
    }
}

// With units taken off, the neighbours whose glow reaches a band are the
// mounted ones around it, not the ones of the full stack.
TEST_F(TowerViewTest, NeighboursAreTheMountedUnits) {
    mounted_ = {true, false, true, false, true};
    view_.SetMounted(mounted_);
    QCoreApplication::processEvents();
    for (std::size_t i = 0; i < kSteps.size(); ++i) {
        Show(kSteps[i].first, kSteps[i].second);
        ExpectWhole(kSteps[i].first, kSteps[i].second, "step " + std::to_string(i));
    }
}

}  // namespace
}  // namespace qv::tower
