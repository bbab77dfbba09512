#include "engine/run_model.h"

#include <gtest/gtest.h>
#include <string>

namespace velnorix {
namespace {

TEST(RunModelTest, ResetTargetsResetsEverySettingAndFigureButNothingElse) {
    RunModel model;
    model.SetTargetCount(2);
    model.Config.IntervalSecs = 7;
    for (TargetSettings& entry : model.Config.Targets) {
        entry.SetType(kTagPing);
        entry.Addr = "192.0.2.1";
        entry.Audible = false;
    }
    for (TargetStatistics& figures : model.Statistics) { // positions past the count too
        figures.Attempts = 3;
        figures.LowMs = 9;
        figures.LastReason = "x";
        figures.State = TargetState::Down;
    }
    model.ResetTargets();
    EXPECT_EQ(model.TargetCount(), 2);
    EXPECT_EQ(model.Config.IntervalSecs, 7);
    for (const TargetSettings& entry : model.Config.Targets)
        EXPECT_TRUE(entry == TargetSettings{});
    for (const TargetStatistics& figures : model.Statistics)
        EXPECT_TRUE(figures == TargetStatistics{});
}

TEST(RunModelTest, StatisticsOutliveCountChangesAndAlwaysCoverTheTargets) {
    RunModel model;
    model.Statistics[9].Attempts = 4;
    model.SetTargetCount(12);
    ASSERT_EQ(model.Statistics.size(), 12u);
    EXPECT_EQ(model.StatisticsOf(9).Attempts, 4);
    EXPECT_TRUE(model.Target(11).Audible);
    model.SetTargetCount(-4);
    EXPECT_EQ(model.TargetCount(), 0);
    EXPECT_EQ(model.Statistics[9].Attempts, 4) << "a later load of the same place goes on";
    EXPECT_THROW(static_cast<void>(model.Target(0)), std::out_of_range); // no target in use
    EXPECT_THROW(static_cast<void>(model.StatisticsOf(0)), std::out_of_range);
    model.ResetStatistics();
    EXPECT_EQ(model.Statistics.size(), 1u) << "the cycle count reads the first entry";
}

TEST(TargetSettingsTest, KeepsOnlySixCharactersOfAType) {
    TargetSettings entry;
    entry.SetType("<SMTP>xyz");
    EXPECT_EQ(entry.Type, "<SMTP>");
    entry.SetType("<H>");
    EXPECT_EQ(entry.Type, "<H>");
    entry.SetType("<\xC3\x9Cn\xC3\xAB>xy"); // never cut inside a character
    EXPECT_EQ(entry.Type, "<\xC3\x9Cn\xC3\xAB>x");
}

TEST(TestTypeTest, MatchesTheFourTagsExactly) {
    EXPECT_EQ(TestTypeOf("<HTML>"), TestType::Html);
    EXPECT_EQ(TestTypeOf("<Ping>"), TestType::Ping);
    EXPECT_EQ(TestTypeOf("<POP3>"), TestType::Pop3);
    EXPECT_EQ(TestTypeOf("<SMTP>"), TestType::Smtp);
    EXPECT_EQ(TestTypeOf("<html>"), TestType::Unknown);
    EXPECT_EQ(TestTypeOf("<PING>"), TestType::Unknown);
    EXPECT_EQ(TestTypeOf(""), TestType::Unknown);
    EXPECT_EQ(DefaultPort(TestType::Html), 80);
    EXPECT_EQ(DefaultPort(TestType::Ping), 0);
    EXPECT_EQ(DefaultPort(TestType::Pop3), 110);
    EXPECT_EQ(DefaultPort(TestType::Smtp), 25);
}

// The port shows where the address does not tell it, and only where it is not the usual one
// for the type and its protection; a URL names it where it would name its own.
TEST(TargetSettingsTest, ShownNameAddsThePortTheAddressDoesNotTell) {
    struct Case {
        std::string_view Type;
        std::string Addr;
        std::int32_t Port;
        TargetSecurity Security;
        std::string Shown;
    };
    using enum TargetSecurity;
    const Case cases[] = {
        {kTagSmtp, "mail.example.org", 25, None, "mail.example.org"},
        {kTagSmtp, "mail.example.org", 2525, None, "mail.example.org:2525"},
        {kTagSmtp, "mail.example.org", 465, Tls, "mail.example.org"},
        {kTagSmtp, "mail.example.org", 587, StartTls, "mail.example.org"},
        {kTagSmtp, "mail.example.org", 25, StartTls, "mail.example.org:25"},
        {kTagPop3, "mail.example.org", 995, Tls, "mail.example.org"},
        {kTagPop3, "mail.example.org", 110, Tls, "mail.example.org:110"},
        {kTagPop3, "mail.example.org", 110, StartTls, "mail.example.org"},
        {kTagSmtp, "::1", 2525, None, "[::1]:2525"},
        {kTagSmtp, "[::1]", 2525, None, "[::1]:2525"},
        {kTagPing, "127.0.0.1", 7, None, "127.0.0.1"},
        {kTagTcp, "db.example.org", 5432, None, "db.example.org:5432"},
        {kTagTcp, "::1", 6379, Tls, "[::1]:6379"},
        {kTagDns, "example.org", 0, None, "example.org"},
        {"<Echo>", "127.0.0.1", 7, None, "127.0.0.1"},
        {kTagHtml, "http://web.example.org/", 80, None, "http://web.example.org/"},
        {kTagHtml, "https://web.example.org/", 80, None, "https://web.example.org/"},
        {kTagHtml, "http://web.example.org:81/", 8080, None, "http://web.example.org:81/"},
        {kTagHtml, "http://web.example.org", 8080, None, "http://web.example.org:8080"},
        {kTagHtml, "https://ann:pw@web.example.org\\a/b?c", 8443, None,
         "https://ann:***@web.example.org:8443\\a/b?c"},
        {kTagHtml, "http://[::1]/", 8080, None, "http://[::1]:8080/"},
        {kTagHtml, "web.example.org/page", 8080, None, "web.example.org/page"},
    };
    for (const Case& c : cases) {
        TargetSettings entry{.Type = std::string(c.Type),
                             .Addr = c.Addr,
                             .User = {},
                             .Password = {},
                             .Port = c.Port,
                             .Audible = true,
                             .Security = c.Security};
        EXPECT_EQ(entry.ShownName(), c.Shown) << c.Type << c.Addr << " " << c.Port;
    }
}

} // namespace
} // namespace velnorix
