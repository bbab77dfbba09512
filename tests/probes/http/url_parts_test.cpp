#include "probes/http/head_request.h"
#include "probes/http/http_errors.h"
#include "probes/http/url_parts.h"
#include "support/case_names.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace velnorix {
namespace {

struct ReadCase {
    std::string Address;
    std::string Protocol, Host, Port, Path, Document, Params;
};

class ReadAddressTest : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadAddressTest, SplitsIntoItsParts) {
    const ReadCase& c = GetParam();
    const AddressParts parts = ReadAddress(c.Address);
    EXPECT_EQ(parts.Protocol, c.Protocol);
    EXPECT_EQ(parts.Host, c.Host);
    EXPECT_EQ(parts.Port, c.Port);
    EXPECT_EQ(parts.Path, c.Path);
    EXPECT_EQ(parts.Document, c.Document);
    EXPECT_EQ(parts.Params, c.Params);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, ReadAddressTest,
    testing::Values(
        ReadCase{"http://intranet", "http", "intranet", "", "/", "", ""},
        ReadCase{"http://intranet/docs/page.htm?x=1#top", "http", "intranet", "", "/docs/",
                 "page.htm", "?x=1"},
        ReadCase{"HTTPS://Intranet/a/b/", "HTTPS", "Intranet", "", "/a/b/", "", ""},
        // Backslashes are slashes.
        ReadCase{"http:\\\\intranet\\docs\\page.htm", "http", "intranet", "", "/docs/", "page.htm",
                 ""},
        // Without "?" the first "=" starts the parameters, and a "/" after it stays there.
        ReadCase{"http://h/cgi/run=a/b", "http", "h", "", "/cgi/", "run", "=a/b"},
        ReadCase{"http://h/a/b?q=/x/y", "http", "h", "", "/a/", "b", "?q=/x/y"},
        // The fragment is cut from the document when it has one, else from the parameters.
        ReadCase{"http://h/page#part?x=1", "http", "h", "", "/", "page", "?x=1"},
        ReadCase{"http://h/page.htm#top", "http", "h", "", "/", "page.htm", ""},
        // Credentials are cut from the authority.
        ReadCase{"http://user:secret@intranet:8080/x", "http", "intranet", "8080", "/", "x", ""},
        // Relative addresses: no "/" in front, the fragment only leaves the parameters.
        ReadCase{"docs/page.htm", "", "", "", "docs/", "page.htm", ""},
        ReadCase{"page#frag.htm", "", "", "", "", "page#frag.htm", ""},
        ReadCase{"../up/p?x=1#f", "", "", "", "../up/", "p", "?x=1"},
        ReadCase{"", "", "", "", "", "", ""},
        // IPv6 literals keep their brackets; the port follows the closing one.
        ReadCase{"http://[::1]:8080/path", "http", "[::1]", "8080", "/", "path", ""},
        ReadCase{"https://u:p@[2001:db8::10]/", "https", "[2001:db8::10]", "", "/", "", ""},
        ReadCase{"http://[fe80::1%25eth0]:81/", "http", "[fe80::1%25eth0]", "81", "/", "", ""},
        // Malformed literals are taken whole as the host, to fail as literals, not as ports.
        ReadCase{"http://[::1/", "http", "[::1", "", "/", "", ""},
        ReadCase{"http://::1]:80/", "http", "::1]:80", "", "/", "", ""},
        ReadCase{"http://[::1]x:80/", "http", "[::1]x:80", "", "/", "", ""}),
    [](const auto& info) { return kit::CaseName(info.param.Address); });

TEST(ReadAddressTest, KeepsCredentialsApartFromTheHost) {
    const AddressParts withPassword = ReadAddress("http://user:p@ss@intranet/");
    EXPECT_EQ(withPassword.UserName, "user");
    EXPECT_EQ(withPassword.Password, "p");
    EXPECT_EQ(withPassword.Host, "ss@intranet");

    const AddressParts userOnly = ReadAddress("http://user@intranet:81/");
    EXPECT_EQ(userOnly.UserName, "user");
    EXPECT_EQ(userOnly.Password, "");
    EXPECT_EQ(userOnly.Host, "intranet");
    EXPECT_EQ(userOnly.Port, "81");
}

TEST(UserInformationTest, HiddenWhereShownHiddenWholeWhereExportedAndRefusedWhenUnsafe) {
    struct Case {
        std::string Address;
        std::string Shown;
        std::string Exported;
        bool Refused = false;
    };
    for (const Case& c : {
             Case{"http://ann:s3cret@intranet:81/docs/", "http://ann:***@intranet:81/docs/",
                  "http://***@intranet:81/docs/"},
             Case{"HTTP:\\\\ann:s3cret@intranet\\docs", "HTTP:\\\\ann:***@intranet\\docs",
                  "HTTP:\\\\***@intranet\\docs"},
             Case{"http://user:p@ss@intranet/", "http://user:***@intranet/",
                  "http://***@intranet/"},
             Case{"http://ann:a:b@intranet/", "http://ann:***@intranet/", "http://***@intranet/"},
             Case{"http://ann@intranet/", "http://ann@intranet/", "http://***@intranet/"},
             Case{"http://ann:@intranet/", "http://ann:@intranet/", "http://***@intranet/"},
             Case{"http://intranet:81/a:b@c", "http://intranet:81/a:b@c",
                  "http://intranet:81/a:b@c"},
             Case{"http://intranet/?mail=a@b", "http://intranet/?mail=a@b",
                  "http://intranet/?mail=a@b"},
             Case{"http://[::1]:81/a@b", "http://[::1]:81/a@b", "http://[::1]:81/a@b"},
             Case{"ann:s3cret@intranet", "ann:s3cret@intranet", "ann:s3cret@intranet"},
             Case{"192.0.2.10", "192.0.2.10", "192.0.2.10"},
             // A "/", "\\" or "#" (or "?") in the password: the address would split inside it.
             Case{"http://admin:s3/cret@intranet/", "http://***@intranet/", "http://***@intranet/",
                  true},
             Case{"http://admin:s3\\cret@intranet/", "http://***@intranet/", "http://***@intranet/",
                  true},
             Case{"http://admin:s3#cret@intranet/a@b", "http://***@intranet/a@b",
                  "http://***@intranet/a@b", true},
         }) {
        SCOPED_TRACE(c.Address);
        EXPECT_EQ(WithPasswordHidden(c.Address), c.Shown);
        EXPECT_EQ(WithUserInformationHidden(c.Address), c.Exported);
        try {
            RejectUnsafeUserInformation(c.Address);
            EXPECT_FALSE(c.Refused);
        } catch (const HttpError& error) {
            EXPECT_TRUE(c.Refused);
            EXPECT_EQ(std::string(error.what()).find("s3"), std::string::npos) << error.what();
        }
    }
}

TEST(RejectLineBreaksTest, RefusesControlCharactersThatWouldAddRequestLines) {
    for (const std::string& address :
         {std::string("http://h/\r\nX-Evil: 1"), std::string("http://h/\nx"),
          std::string("http://h/\rx"), std::string("http://h/\0x", 10)}) {
        EXPECT_THROW(RejectLineBreaks(address), HttpError) << address;
    }
    EXPECT_NO_THROW(RejectLineBreaks("http://h/a b\tc?d=e"));
}

struct MergeCase {
    std::string Name;
    std::string KeptPath;
    std::string NewPath;
    std::string Merged;
};

class MergePathTest : public testing::TestWithParam<MergeCase> {};

TEST_P(MergePathTest, ResolvesAgainstTheKeptPath) {
    EXPECT_EQ(MergePath(GetParam().KeptPath, GetParam().NewPath), GetParam().Merged);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, MergePathTest,
    testing::Values(MergeCase{"AbsoluteReplaces", "/docs/", "/other/", "/other/"},
                    MergeCase{"RelativeAppends", "/docs/", "sub/", "/docs/sub/"},
                    MergeCase{"KeptWithoutSlash", "/docs", "sub/", "/docs/sub/"},
                    MergeCase{"EmptyKeeps", "/docs/", "", "/docs/"},
                    MergeCase{"DotDotGoesUp", "/a/b/", "../c/", "/a/c/"},
                    MergeCase{"DotStays", "/a/b/", "./c/./", "/a/b/c/"},
                    MergeCase{"DotDotStopsAtTheRoot", "/a/", "../../../x/", "/x/"},
                    MergeCase{"DotDotToTheRoot", "/a/b/", "../../", "/"},
                    MergeCase{"NothingKept", "", "docs/", "/docs/"},
                    MergeCase{"NothingAtAll", "", "", "/"}),
    kit::NamedCase{});

TEST(MergeAddressTest, ARelativeAddressAsksThePreviousHost) {
    UrlParts kept;
    kept = MergeAddress(kept, ReadAddress("http://intranet/docs/index.htm?a=1"));
    const UrlParts next = MergeAddress(kept, ReadAddress("sub/page.htm"));
    EXPECT_EQ(next.Protocol, "http");
    EXPECT_EQ(next.Host, "intranet");
    EXPECT_EQ(RequestTarget(next), "/docs/sub/page.htm");

    const UrlParts absolute = MergeAddress(next, ReadAddress("http://other/x.htm"));
    EXPECT_EQ(absolute.Host, "other");
    EXPECT_EQ(RequestTarget(absolute), "/x.htm");
}

TEST(MergeAddressTest, AnAddressWithoutSchemeIsHttpEvenAfterAnotherProtocol) {
    UrlParts kept;
    kept = MergeAddress(kept, ReadAddress("ftp://files/pub/"));
    EXPECT_EQ(kept.Protocol, "ftp");
    EXPECT_EQ(MergeAddress(kept, ReadAddress("readme.txt")).Protocol, "http");
}

TEST(ChoosePortTest, FollowsTheAddressThenTheComponentThenTheProtocol) {
    struct Case {
        std::string AddressPort;
        std::string Protocol;
        std::int32_t ComponentPort;
        std::int32_t Expected;
    };
    for (const Case& c :
         {Case{"", "http", 0, 80}, Case{"", "http", 80, 80}, Case{"", "HTTP", 443, 80},
          Case{"", "https", 80, 443}, Case{"", "Https", 0, 443}, Case{"", "http", 8080, 8080},
          Case{"", "ftp", 2121, 2121}, Case{"81", "http", 8080, 81}, Case{"81", "ftp", 80, 81},
          Case{"0", "http", 80, 0}}) {
        EXPECT_EQ(ChoosePort(c.AddressPort, c.Protocol, c.ComponentPort), c.Expected)
            << c.Protocol << " " << c.AddressPort << " " << c.ComponentPort;
    }
}

TEST(ChoosePortTest, FailsForAnUnknownProtocolWithoutAPortAndForBadPortTexts) {
    for (const std::int32_t componentPort : {0, 80, 443}) {
        try {
            ChoosePort("", "ftp", componentPort);
            ADD_FAILURE() << "ftp on " << componentPort << " chose a port";
        } catch (const HttpError& error) {
            EXPECT_STREQ(error.what(), "");
        }
    }
    for (const char* bad : {"abc", "8o", "-1", "65536", " 80", "99999999999999999999"}) {
        EXPECT_THROW(ChoosePort(bad, "http", 80), NumberConversionError) << bad;
    }
}

// The address table: where the probe connects and the first lines it sends. The https rows
// fail in the client before connecting; see http_client_test.cpp.
struct ProbeLineCase {
    std::string Address;
    std::int32_t TargetPort;
    std::optional<std::int32_t> ConnectsTo; // nothing: fails before connecting
    std::string RequestLine;
    std::string HostHeader;
};

class AddressTableTest : public testing::TestWithParam<ProbeLineCase> {};

TEST_P(AddressTableTest, GivesPortRequestLineAndHostHeader) {
    const ProbeLineCase& c = GetParam();
    const AddressParts parts = ReadAddress(c.Address);
    UrlParts url = MergeAddress(UrlParts{}, parts);
    if (!c.ConnectsTo) {
        EXPECT_THROW(ChoosePort(parts.Port, url.Protocol, c.TargetPort), HttpError);
        return;
    }
    url.Port = ChoosePort(parts.Port, url.Protocol, c.TargetPort);
    EXPECT_EQ(url.Port, *c.ConnectsTo);
    const std::string request = BuildHeadRequest(RequestTarget(url), HostHeaderValue(url), "");
    EXPECT_TRUE(request.starts_with(c.RequestLine + "\r\nContent-Type: text/html\r\n" +
                                    c.HostHeader + "\r\n"))
        << request;
}

INSTANTIATE_TEST_SUITE_P(
    Table, AddressTableTest,
    testing::Values(
        ProbeLineCase{"http://intranet", 0, 80, "HEAD / HTTP/1.1", "Host: intranet"},
        ProbeLineCase{"http://intranet", 80, 80, "HEAD / HTTP/1.1", "Host: intranet"},
        ProbeLineCase{"http://intranet", 443, 80, "HEAD / HTTP/1.1", "Host: intranet"},
        ProbeLineCase{"http://intranet/docs/page.htm?x=1#top", 80, 80,
                      "HEAD /docs/page.htm?x=1 HTTP/1.1", "Host: intranet"},
        ProbeLineCase{"http://intranet/", 8080, 8080, "HEAD / HTTP/1.1", "Host: intranet:8080"},
        ProbeLineCase{"http://intranet:81/", 80, 81, "HEAD / HTTP/1.1", "Host: intranet:81"},
        ProbeLineCase{"http://intranet:81/", 8080, 81, "HEAD / HTTP/1.1", "Host: intranet:81"},
        ProbeLineCase{"ftp://intranet/", 80, std::nullopt, "", ""},
        ProbeLineCase{"ftp://intranet/", 2121, 2121, "HEAD / HTTP/1.1", "Host: intranet:2121"},
        ProbeLineCase{"http://[::1]:8080/path", 0, 8080, "HEAD /path HTTP/1.1", "Host: [::1]:8080"},
        ProbeLineCase{"http://[::1]/", 80, 80, "HEAD / HTTP/1.1", "Host: [::1]"}),
    [](const auto& info) {
        return kit::CaseName(info.param.Address + " port " + std::to_string(info.param.TargetPort));
    });

} // namespace
} // namespace velnorix
