#include "http_client_fixture.h"
#include "probes/http/http_client.h"
#include "support/case_names.h"
#include "support/loopback_server.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velnorix {
namespace {

using kit::Answer;
using kit::Answering;
using kit::ExpectedRequest;
using kit::HttpClientTest;
using kit::kRequestLines;
using kit::LoopbackServer;
using kit::ServerScript;

// A faulty server that sends a body after the head: the next probe must not take those bytes
// for its answer, so it opens a new connection.
TEST_F(HttpClientTest, BytesAfterTheHeadOfAResponseAreNeverTakenForTheNextAnswer) {
    LoopbackServer server(
        {Answering("HTTP/1.1 404 Not Found\r\n\r\nsorry"), Answering("HTTP/1.1 200 OK\r\n\r\n")});
    EXPECT_EQ(Probe("http://intranet/", server.Port()),
              "protocol error 404: HTTP/1.1 404 Not Found");
    EXPECT_EQ(Probe("http://intranet/", server.Port()), "success");
    server.Finish();
    EXPECT_EQ(server.ConnectionCount(), 2U);
}

struct KeptCase {
    std::string Name;
    std::string FirstResponse;
    std::string FirstOutcome;
};

class KeptConnectionTest : public HttpClientTest, public testing::WithParamInterface<KeptCase> {};

// A failure whose response let the connection stay open leaves it for the next probe, which
// finds it positioned at the start of its own answer. A response to HEAD has no body, so what
// its head announces is never waited for.
TEST_P(KeptConnectionTest, TheNextProbeUsesTheSameConnection) {
    ServerScript script;
    Answer(script, GetParam().FirstResponse);
    Answer(script, "HTTP/1.1 200 OK\r\n\r\n");
    LoopbackServer server(script);
    const std::string host = "intranet:" + std::to_string(server.Port());
    EXPECT_EQ(Probe("http://intranet/first", server.Port()), GetParam().FirstOutcome);
    EXPECT_EQ(Probe("http://intranet/second", server.Port()), "success");
    server.Finish();
    ASSERT_EQ(server.ConnectionCount(), 1U);
    EXPECT_EQ(server.Received(),
              ExpectedRequest("/first", host) + ExpectedRequest("/second", host));
}

INSTANTIATE_TEST_SUITE_P(
    Responses, KeptConnectionTest,
    testing::Values(KeptCase{"EmptyBody", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n",
                             "protocol error 404: HTTP/1.1 404 Not Found"},
                    KeptCase{"LengthAnnounced",
                             "HTTP/1.1 404 Not Found\r\nContent-Length: 153\r\n\r\n",
                             "protocol error 404: HTTP/1.1 404 Not Found"},
                    KeptCase{"MovedLengthAnnounced",
                             "HTTP/1.1 301 Moved\r\nLocation: /x\r\nContent-Length: 5\r\n\r\n",
                             "protocol error 301: HTTP/1.1 301 Moved"},
                    KeptCase{"ChunkedAnnounced",
                             "HTTP/1.1 500 Oops\r\nTransfer-Encoding: chunked\r\n\r\n",
                             "protocol error 500: HTTP/1.1 500 Oops"}),
    kit::NamedCase{});

TEST_F(HttpClientTest, ConnectionCloseInTheResponseEndsTheConnection) {
    LoopbackServer server(
        {Answering("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: Close\r\n\r\n"),
         Answering("HTTP/1.1 200 OK\r\n\r\n")});
    EXPECT_EQ(Probe("http://intranet/", server.Port()),
              "protocol error 404: HTTP/1.1 404 Not Found");
    EXPECT_EQ(Probe("http://intranet/", server.Port()), "success");
    server.Finish();
    EXPECT_EQ(server.ConnectionCount(), 2U);
}

TEST_F(HttpClientTest, AKeptConnectionWithUnaskedBytesWaitingIsReplaced) {
    // A stray answer behind the first one must not pass for the answer to the next request.
    LoopbackServer server({Answering("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"
                                     "HTTP/1.1 200 OK\r\n\r\n"),
                           Answering("HTTP/1.1 503 Busy\r\nContent-Length: 0\r\n\r\n")});
    EXPECT_EQ(Probe("http://intranet/", server.Port()),
              "protocol error 404: HTTP/1.1 404 Not Found");
    EXPECT_EQ(Probe("http://intranet/", server.Port()), "protocol error 503: HTTP/1.1 503 Busy");
    m_client.CloseConnection();
    server.Finish();
    EXPECT_EQ(server.ConnectionCount(), 2U);
}

TEST_F(HttpClientTest, AConnectionKeptToAnotherPortIsNotTakenForTheTargetsPort) {
    LoopbackServer first(Answering("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"));
    LoopbackServer second(Answering("HTTP/1.1 200 OK\r\n\r\n"));
    const std::string firstAddress = "http://intranet:" + std::to_string(first.Port()) + "/";
    EXPECT_EQ(Probe(firstAddress, second.Port()), "protocol error 404: HTTP/1.1 404 Not Found");
    EXPECT_EQ(Probe("http://intranet/", second.Port()), "success");
    first.Finish();
    second.Finish();
    EXPECT_EQ(first.Received(), ExpectedRequest("/", "intranet:" + std::to_string(first.Port())));
    ASSERT_EQ(second.ConnectionCount(), 1U);
    EXPECT_EQ(second.Received(), ExpectedRequest("/", "intranet:" + std::to_string(second.Port())));
}

TEST_F(HttpClientTest, SendsAStoredCookieBackAfterTheUserAgent) {
    LoopbackServer server({Answering("HTTP/1.1 200 OK\r\nSet-Cookie: sid=abc123; path=/docs\r\n"
                                     "Set-Cookie2: lang=\"en\"; Version=\"1\"\r\n\r\n"),
                           Answering("HTTP/1.1 200 OK\r\n\r\n", kRequestLines + 1),
                           Answering("HTTP/1.1 200 OK\r\n\r\n")});
    const std::string host = "intranet:" + std::to_string(server.Port());
    EXPECT_EQ(Probe("http://intranet/docs/index.htm", server.Port()), "success");
    EXPECT_EQ(Probe("http://intranet/docs/other.htm", server.Port()), "success");
    EXPECT_EQ(Probe("http://intranet/images/", server.Port()), "success");
    server.Finish();
    ASSERT_EQ(server.ConnectionCount(), 3U);
    EXPECT_EQ(server.Received(0), ExpectedRequest("/docs/index.htm", host));
    EXPECT_EQ(server.Received(1),
              ExpectedRequest("/docs/other.htm", host, "Cookie: sid=abc123; lang=\"en\"\r\n"));
    EXPECT_EQ(server.Received(2), ExpectedRequest("/images/", host));
}

TEST_F(HttpClientTest, EachTargetGetsBackOnlyTheCookiesSetWhileProbingIt) {
    LoopbackServer server({Answering("HTTP/1.1 200 OK\r\nSet-Cookie: first=1\r\n\r\n"),
                           Answering("HTTP/1.1 200 OK\r\nSet-Cookie: second=2\r\n\r\n"),
                           Answering("HTTP/1.1 200 OK\r\n\r\n", kRequestLines + 1),
                           Answering("HTTP/1.1 200 OK\r\n\r\n", kRequestLines + 1)});
    const std::string host = "intranet:" + std::to_string(server.Port());
    for (const std::int32_t target : {0, 1, 0, 1}) {
        m_client.SetTarget(target);
        EXPECT_EQ(Probe("http://intranet/", server.Port()), "success");
    }
    server.Finish();
    ASSERT_EQ(server.ConnectionCount(), 4U);
    EXPECT_EQ(server.Received(1), ExpectedRequest("/", host));
    EXPECT_EQ(server.Received(2), ExpectedRequest("/", host, "Cookie: first=1\r\n"));
    EXPECT_EQ(server.Received(3), ExpectedRequest("/", host, "Cookie: second=2\r\n"));
}

TEST_F(HttpClientTest, NeverSendsTheCredentialsOfTheAddress) {
    LoopbackServer server(Answering("HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n"));
    EXPECT_EQ(Probe("http://user:secret@intranet/private/", server.Port()),
              "protocol error 401: HTTP/1.1 401 Unauthorized");
    m_client.CloseConnection();
    server.Finish();
    EXPECT_EQ(server.Received(),
              ExpectedRequest("/private/", "intranet:" + std::to_string(server.Port())));
}

TEST_F(HttpClientTest, AnAddressWithoutSchemeAsksThePreviousHostRelativeToItsPath) {
    LoopbackServer server(
        {Answering("HTTP/1.1 200 OK\r\n\r\n"), Answering("HTTP/1.1 200 OK\r\n\r\n")});
    const std::string host = "intranet:" + std::to_string(server.Port());
    EXPECT_EQ(Probe("http://intranet/docs/index.htm", server.Port()), "success");
    EXPECT_EQ(Probe("sub\\page.htm?x=1#frag", server.Port()), "success");
    server.Finish();
    ASSERT_EQ(server.ConnectionCount(), 2U);
    EXPECT_EQ(server.Received(1), ExpectedRequest("/docs/sub/page.htm?x=1", host));
}

TEST_F(HttpClientTest, FailsBeforeConnectingWhenNothingMayBeSent) {
    LoopbackServer server(Answering("HTTP/1.1 200 OK\r\n\r\n"));
    const std::int32_t port = server.Port();
    struct Case {
        std::string Address;
        std::int32_t TargetPort;
        std::string Outcome;
    };
    for (const Case& c : {Case{"ftp://intranet/", 80, ""},
                          Case{"http://intranet:8o/", port, "'8o' is not a valid integer value"},
                          Case{"http://intranet/\r\nX-Injected: 1", port,
                               "The address contains a line break or NUL character"},
                          Case{"http://[::1/", port, "\"[::1\" is not a valid IPv6 address."}}) {
        EXPECT_EQ(Probe(c.Address, c.TargetPort), c.Outcome) << c.Address;
    }
    server.Finish();
    EXPECT_EQ(server.ConnectionCount(), 0U);
}

TEST_F(HttpClientTest, ProbesAnIpv6LiteralAndKeepsItsConnection) {
    if (!kit::Ipv6LoopbackWorks())
        GTEST_SKIP() << "IPv6 is disabled on this machine's loopback interface";
    ServerScript script = Answering("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
    Answer(script, "HTTP/1.1 200 OK\r\n\r\n"); // on the connection kept open
    LoopbackServer server(script, kit::LoopbackFamily::Ipv6);
    const std::string address = "http://[::1]:" + std::to_string(server.Port()) + "/";
    EXPECT_EQ(Probe(address, 0), "protocol error 404: HTTP/1.1 404 Not Found");
    EXPECT_EQ(Probe(address, 0), "success");
    server.Finish();
    ASSERT_EQ(server.ConnectionCount(), 1U);
    const std::string request = ExpectedRequest("/", "[::1]:" + std::to_string(server.Port()));
    EXPECT_EQ(server.Received(), request + request);
}

} // namespace
} // namespace velnorix
