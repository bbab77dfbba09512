#include "engine/echo_figures.h"
#include "reports/metrics_exposition.h"
#include "reports/metrics_rig.h"
#include "support/case_names.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace velnorix::kit {
namespace {

struct LabelCase {
    std::string Name;
    std::string Value;
    std::string Written;
};

class LabelValueTest : public testing::TestWithParam<LabelCase> {};

TEST_P(LabelValueTest, IsEscapedAsTheTextFormatReadsIt) {
    EXPECT_EQ(ExpositionLabelValue(GetParam().Value), GetParam().Written);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LabelValueTest,
    testing::Values(LabelCase{"plain address", "127.0.0.1", "127.0.0.1"},
                    LabelCase{"backslash", R"(C:\share)", R"(C:\\share)"},
                    LabelCase{"double quote", R"(a"b)", R"(a\"b)"},
                    LabelCase{"line feed", "a\nb", R"(a\nb)"},
                    LabelCase{"carriage return stays", "a\rb", "a\rb"},
                    LabelCase{"UTF-8 kept whole", "h\xC3\xA9te", "h\xC3\xA9te"},
                    LabelCase{"stray byte replaced", "a\xE9z", "a\xEF\xBF\xBDz"},
                    LabelCase{"cut sequence replaced", "a\xC3", "a\xEF\xBF\xBD"}),
    NamedCase{});

// Every line of the text that starts with `prefix`.
std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix) {
    std::vector<std::string> found;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with(prefix))
            found.push_back(line);
    return found;
}

class ExpositionTest : public testing::Test {
protected:
    ExpositionTest() {
        m_model.Target(1).User = "mailuser";
        m_model.Target(1).Password = "mailpass";
        m_model.Target(1).Port = 1110; // not POP3's usual port: the label tells it
    }

    void Probe(std::int32_t index, std::uint32_t ms, bool failed) {
        m_rig.Clock.Advance(ms);
        m_rig.Record(index, ms, failed);
    }

    // One cycle that probes the web target twice and the POP3 target twice; the ping target
    // is not reached.
    std::string RenderOneCycle() {
        m_model.StatisticsOf(0).CertificateExpiry = 1'900'000'000;
        m_model.CycleCount = 1;
        m_rig.Metrics.CycleStarted(m_model);
        Probe(0, 1500, false);
        Probe(1, 250, true);
        Probe(0, 125, true);
        Probe(1, 3000, true);
        m_rig.Metrics.CycleEnded(m_model);
        return RenderExposition(m_rig.Metrics.Snapshot(m_model));
    }

    // The run crosses the tick count's wrap.
    MetricsRig m_rig{{{"<HTML>", "http://watcher:s3cret@web.test/\"q\""},
                      {"<POP3>", "127.0.0.1"},
                      {"<Ping>", "127.0.0.2"}},
                     296};
    RunModel& m_model = m_rig.Model;
};

TEST_F(ExpositionTest, TargetSamplesCarryTheFiguresOfTheRunAndNoCredential) {
    const std::vector<std::uint32_t> roundTrips = {2, 4};
    m_model.StatisticsOf(2).Echoes = FiguresOf(4, roundTrips); // from an earlier cycle
    const std::string text = RenderOneCycle();
    const std::string web = R"({index="1",type="<HTML>",target="http://***@web.test/\"q\""})";
    const std::string mail = R"({index="2",type="<POP3>",target="127.0.0.1:1110"})";
    const std::string ping = R"({index="3",type="<Ping>",target="127.0.0.2"})";

    // A target not yet probed has counters but no verdict.
    EXPECT_EQ(LinesStartingWith(text, "velnorix_target_up{"),
              (std::vector<std::string>{"velnorix_target_up" + web + " 0",
                                        "velnorix_target_up" + mail + " 0"}));
    EXPECT_TRUE(LinesStartingWith(text, "velnorix_target_response_low_seconds" + ping).empty());
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"velnorix_target_last_duration_seconds" + web, "0.125"},
        {"velnorix_target_consecutive_failures" + mail, "2"},
        {"velnorix_target_attempts_total" + web, "2"},
        {"velnorix_target_attempts_total" + ping, "0"},
        {"velnorix_target_successes_total" + web, "1"},
        {"velnorix_target_failures_total" + mail, "2"},
        {"velnorix_target_response_low_seconds" + web, "0.125"},
        {"velnorix_target_response_high_seconds" + mail, "3"},
        {"velnorix_target_response_average_seconds" + web, "0.8125"},
        {"velnorix_target_certificate_expiry_timestamp_seconds" + web, "1900000000"},
        {"velnorix_cycles_total", "1"},
        {"velnorix_last_cycle_duration_seconds", "4.875"},
        {"velnorix_ping_loss_ratio" + ping, "0.5"},
        {"velnorix_ping_round_trip_low_seconds" + ping, "0.002"},
        {"velnorix_ping_round_trip_mean_seconds" + ping, "0.003"},
        {"velnorix_ping_round_trip_mdev_seconds" + ping, "0.001"},
    };
    for (const auto& [series, value] : expected)
        EXPECT_EQ(LinesStartingWith(text, series + " "),
                  std::vector<std::string>{series + " " + value})
            << series;
    EXPECT_TRUE(LinesStartingWith(text, "velnorix_ping_loss_ratio" + web).empty());
    for (const char* secret : {"s3cret", "mailuser", "mailpass", "user=", "password="})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
}

TEST_F(ExpositionTest, EveryFamilyIsDeclaredOnceBeforeItsSamples) {
    const std::string text = RenderOneCycle();
    std::vector<std::string> declared;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("# TYPE ")) {
            const std::string name = line.substr(7, line.find(' ', 7) - 7);
            EXPECT_EQ(std::count(declared.begin(), declared.end(), name), 0) << name;
            declared.push_back(name);
        } else if (!line.starts_with("#")) {
            const std::string name = line.substr(0, line.find_first_of("{ "));
            ASSERT_FALSE(declared.empty());
            EXPECT_EQ(name, declared.back()) << line;
        }
    }
    EXPECT_EQ(text.back(), '\n');
}

TEST_F(ExpositionTest, HistoryKeepsTheLatestProbesOfTheSameTarget) {
    RunMetrics bounded(m_rig.Clock, nullptr, 3);
    bounded.RunStarted(m_model);
    for (std::uint32_t ms = 1; ms <= 5; ++ms) {
        m_rig.Clock.Advance(1000);
        bounded.ProbeRecorded(m_model, 0, ProbeOutcome::Of(ms, ms == 4));
    }
    std::vector<std::uint32_t> kept;
    for (const ProbeSample& sample : bounded.History(m_model, 0))
        kept.push_back(sample.ElapsedMs);
    EXPECT_EQ(kept, (std::vector<std::uint32_t>{3, 4, 5}));
    EXPECT_EQ(bounded.History(m_model, 0).back().AtMs, 5000U);
    EXPECT_TRUE(bounded.History(m_model, 0)[1].Failed);

    // The operator put another target in that place: its probes start afresh, and none of the
    // former target's show for it meanwhile.
    m_model.Target(0).Addr = "http://other.test/";
    EXPECT_TRUE(bounded.History(m_model, 0).empty());
    bounded.ProbeRecorded(m_model, 0, ProbeOutcome::Of(9));
    ASSERT_EQ(bounded.History(m_model, 0).size(), 1U);
    EXPECT_EQ(bounded.History(m_model, 0).front().ElapsedMs, 9U);
    m_model.Target(0).Port = 8443; // the same URL on another port is another server
    EXPECT_TRUE(bounded.History(m_model, 0).empty());
    EXPECT_TRUE(bounded.History(m_model, 2).empty());
}

TEST(PublishedMetricsTest, AScrapeMidCycleSeesEveryProbeSoFarAndAHeldSnapshotNeverChanges) {
    std::vector<std::pair<std::string, std::string>> targets;
    for (int i = 0; i < 130; ++i) // three blocks, the last one short
        targets.emplace_back(i % 2 == 0 ? "<HTML>" : "<Ping>", "host-" + std::to_string(i));
    MetricsRig rig(targets, 0);
    MetricsBoard board;
    RunMetrics published(rig.Clock, &board);
    const auto probe = [&](std::int32_t index, bool failed) {
        RecordResult(rig.Model, index, 40, failed);
        published.ProbeRecorded(rig.Model, index, ProbeOutcome::Of(40, failed));
    };
    published.RunStarted(rig.Model);
    rig.Model.CycleCount = 1;
    published.CycleStarted(rig.Model);
    const std::shared_ptr<const MetricsSnapshot> held = board.Latest();
    const std::string heldText = RenderExposition(*held);

    for (const std::int32_t index : {0, 70, 129, 1, 70}) {
        probe(index, index == 70);
        EXPECT_EQ(RenderExposition(*board.Latest()),
                  RenderExposition(published.Snapshot(rig.Model)))
            << "after probing " << index;
    }
    // Edited between cycles: the next cycle's snapshots show the new table, not a mix.
    rig.Model.Target(3).Addr = "edited";
    rig.Model.SetTargetCount(131);
    rig.Model.Target(130).SetType("<SMTP>");
    rig.Model.CycleCount = 2;
    published.CycleStarted(rig.Model);
    probe(129, false);
    EXPECT_EQ(RenderExposition(*board.Latest()), RenderExposition(published.Snapshot(rig.Model)));
    EXPECT_NE(RenderExposition(*board.Latest()).find("target=\"edited\""), std::string::npos);

    EXPECT_EQ(RenderExposition(*held), heldText);
}

TEST_F(ExpositionTest, HistoriesShareABudgetSoManyTargetsKeepFewerProbesEach) {
    // Three targets share nine probes: three each, below the limit of five.
    RunMetrics budgeted(m_rig.Clock, nullptr, 5, 9);
    budgeted.RunStarted(m_model);
    for (std::uint32_t ms = 1; ms <= 6; ++ms)
        for (std::int32_t i = 0; i < m_model.TargetCount(); ++i)
            budgeted.ProbeRecorded(m_model, i, ProbeOutcome::Of(ms));
    ASSERT_EQ(m_model.TargetCount(), 3);
    for (std::int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(budgeted.History(m_model, i).size(), 3U) << i;
    EXPECT_EQ(budgeted.History(m_model, 0).front().ElapsedMs, 4U) << "the latest are kept";

    // A shorter table leaves each more room, up to the limit.
    m_model.SetTargetCount(1);
    for (std::uint32_t ms = 7; ms <= 12; ++ms)
        budgeted.ProbeRecorded(m_model, 0, ProbeOutcome::Of(ms));
    EXPECT_EQ(budgeted.History(m_model, 0).size(), 5U);
}

} // namespace
} // namespace velnorix::kit
