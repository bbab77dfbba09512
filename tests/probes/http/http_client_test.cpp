#include "kit/fake_host.h"
#include "probes/http/http_client.h"
#include "probes/http/http_errors.h"
#include "probes/probe_errors.h"
#include "support/case_names.h"
#include "support/loopback_server.h"

#include <cerrno>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velnorix {
namespace {

using namespace std::chrono_literals;
using kit::FakeClock;
using kit::LoopbackServer;
using kit::ServerScript;

constexpr int kRequestLines = 6; // request line, four headers, the empty line

// The request every probe of these tests sends, byte for byte.
std::string ExpectedRequest(const std::string& target, const std::string& host,
                            const std::string& cookieLine = "") {
    return "HEAD " + target + " HTTP/1.1\r\n" + "Content-Type: text/html\r\n" + "Host: " + host +
           "\r\n" + "Accept: text/html, */*\r\n" +
           "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n" + cookieLine + "\r\n";
}

// Reads one request of `lines` lines, then answers with `response`.
ServerScript& Answer(ServerScript& script, const std::string& response, int lines = kRequestLines) {
    for (int i = 0; i < lines; ++i) {
        script.ReadLine();
    }
    return script.Send(response);
}

ServerScript Answering(const std::string& response, int lines = kRequestLines) {
    ServerScript script;
    Answer(script, response, lines);
    return script;
}

// "intranet" is this machine; no other name resolves and nothing asks a name server.
std::vector<std::string> ResolveIntranet(const std::string& host, const Deadline&) {
    if (host == "intranet") {
        return {"127.0.0.1"};
    }
    throw SocketError(EHOSTUNREACH);
}

HttpClientSettings TestSettings() {
    HttpClientSettings settings;
    settings.Connection.ConnectTimeout = 2s;
    settings.Connection.ReadTimeout = 5s;
    settings.Connection.WriteTimeout = 2s;
    settings.Resolver = ResolveIntranet;
    return settings;
}

// "success", "protocol error <code>: <status line>", or the error's text.
std::string OutcomeOf(const std::function<void()>& probe) {
    try {
        probe();
        return "success";
    } catch (const HttpProtocolError& error) {
        return "protocol error " + std::to_string(error.StatusCode()) + ": " + error.what();
    } catch (const std::exception& error) {
        return error.what();
    }
}

class HttpClientTest : public testing::Test {
protected:
    HttpClientTest() { m_clock.SetNow({2006, 12, 5, 14, 30, 0, 0}); }

    // One request as the test cycle makes it; the cycle closes the connection only after a
    // success, as a failure leaves it as the response asked.
    std::string Probe(const std::string& address, std::int32_t targetPort) {
        m_client.SetPort(targetPort);
        return OutcomeOf([&] {
            m_client.HeadRequest(address);
            m_client.CloseConnection();
        });
    }

    // Cookie expiry is judged at 5 December 2006, 14:30 UTC.
    FakeClock m_clock;
    HttpClient m_client{m_clock, TestSettings()};
};

struct ResponseCase {
    std::string Name;
    ServerScript Script;
    std::string Outcome;
};

class HttpResponseTest : public HttpClientTest, public testing::WithParamInterface<ResponseCase> {};

TEST_P(HttpResponseTest, DecidesFromTheResponse) {
    LoopbackServer server(GetParam().Script);
    const std::string host = "intranet:" + std::to_string(server.Port());
    EXPECT_EQ(Probe("http://intranet/", server.Port()), GetParam().Outcome);
    m_client.CloseConnection();
    server.Finish();
    ASSERT_EQ(server.ConnectionCount(), 1U);
    EXPECT_EQ(server.Received(), ExpectedRequest("/", host));
}

std::string ManyContinues(int count) {
    std::string responses;
    for (int i = 0; i < count; ++i) {
        responses += "HTTP/1.1 100 Continue\r\n\r\n";
    }
    return responses;
}

std::string ManyHeaders(int count) {
    std::string headers = "HTTP/1.1 200 OK\r\n";
    for (int i = 0; i < count; ++i) {
        headers += "X-Filler-" + std::to_string(i) + ": yes\r\n";
    }
    return headers + "\r\n";
}

INSTANTIATE_TEST_SUITE_P(
    Responses, HttpResponseTest,
    testing::Values(
        ResponseCase{"Ok10", Answering("HTTP/1.0 200 OK\r\n\r\n"), "success"},
        ResponseCase{"Ok11WithLength", Answering("HTTP/1.1 200 OK\r\nContent-Length: 1234\r\n\r\n"),
                     "success"},
        ResponseCase{"NoContent11", Answering("HTTP/1.1 204 No Content\r\n\r\n"), "success"},
        ResponseCase{"NoContent10", Answering("HTTP/1.0 204 No Content\r\n\r\n"), "success"},
        ResponseCase{"ContinueThenOk",
                     Answering("HTTP/1.1 100 Continue\r\nX-A: 1\r\n\r\nHTTP/1.1 200 OK\r\n\r\n"),
                     "success"},
        ResponseCase{"EmptyLocation", Answering("HTTP/1.1 200 OK\r\nLocation: \r\n\r\n"),
                     "success"},
        ResponseCase{"OkWithLocation",
                     Answering("HTTP/1.1 200 OK\r\nLocation: http://elsewhere/\r\n"
                               "Content-Length: 0\r\n\r\n"),
                     "protocol error 200: HTTP/1.1 200 OK"},
        ResponseCase{"Moved",
                     Answering("HTTP/1.1 301 Moved Permanently\r\nLocation: /new/\r\n"
                               "Content-Length: 0\r\n\r\n"),
                     "protocol error 301: HTTP/1.1 301 Moved Permanently"},
        ResponseCase{"Found", Answering("HTTP/1.1 302 Found\r\nContent-Length: 0\r\n\r\n"),
                     "protocol error 302: HTTP/1.1 302 Found"},
        ResponseCase{"NotModified",
                     Answering("HTTP/1.1 304 Not Modified\r\nContent-Length: 0\r\n\r\n"),
                     "protocol error 304: HTTP/1.1 304 Not Modified"},
        ResponseCase{"Unauthorized",
                     Answering("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic "
                               "realm=\"x\"\r\nContent-Length: 0\r\n\r\n"),
                     "protocol error 401: HTTP/1.1 401 Unauthorized"},
        ResponseCase{"NotFoundEmptyBody",
                     Answering("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"),
                     "protocol error 404: HTTP/1.1 404 Not Found"},
        ResponseCase{"ServerErrorUntilClose",
                     Answering("HTTP/1.1 500 Internal Server Error\r\nConnection: close\r\n\r\n"
                               "<html>broken</html>")
                         .Close(),
                     "protocol error 500: HTTP/1.1 500 Internal Server Error"},
        ResponseCase{"ServerErrorChunked",
                     Answering("HTTP/1.1 500 Oops\r\nTransfer-Encoding: chunked\r\n\r\n"
                               "5\r\nhello\r\n0\r\n\r\n"),
                     "protocol error 500: HTTP/1.1 500 Oops"},
        ResponseCase{"ClosedBeforeStatusLine",
                     [] {
                         ServerScript script;
                         Answer(script, "").Close();
                         return script;
                     }(),
                     "Connection Closed Gracefully."},
        ResponseCase{"OkClosedDuringHeaders",
                     Answering("HTTP/1.1 200 OK\r\nServer: half\r\n").Close(),
                     "Undefined situation"},
        ResponseCase{"NotFoundClosedDuringHeaders",
                     Answering("HTTP/1.1 404 Not Found\r\nContent-Length: 50\r\n").Close(),
                     "protocol error 404: HTTP/1.1 404 Not Found"},
        ResponseCase{"BadContentRange",
                     Answering("HTTP/1.1 206 Partial\r\nContent-Range: bytes a-b/10\r\n\r\n"),
                     "'a' is not a valid integer value"},
        ResponseCase{"EndlessContinues", Answering(ManyContinues(40)),
                     "Too many interim responses"},
        ResponseCase{"EndlessHeaders", Answering(ManyHeaders(300)),
                     "Too many response header fields"}),
    kit::NamedCase{});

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

// A faulty server's body after the head, a close asked for, or a stray answer behind the first:
// the next probe takes none of them for its answer and opens a new connection.
TEST_F(HttpClientTest, TheNextProbeOpensANewConnectionWhenTheOldOneCannotServe) {
    const std::string notFound = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n";
    const std::string ok = "HTTP/1.1 200 OK\r\n\r\n";
    struct Case {
        std::string First, Second, SecondOutcome;
    };
    for (const Case& c :
         {Case{"HTTP/1.1 404 Not Found\r\n\r\nsorry", ok, "success"},
          Case{notFound + "Connection: Close\r\n\r\n", ok, "success"},
          Case{notFound + "\r\n" + ok, "HTTP/1.1 503 Busy\r\nContent-Length: 0\r\n\r\n",
               "protocol error 503: HTTP/1.1 503 Busy"}}) {
        SCOPED_TRACE(c.First);
        LoopbackServer server({Answering(c.First), Answering(c.Second)});
        EXPECT_EQ(Probe("http://intranet/", server.Port()),
                  "protocol error 404: HTTP/1.1 404 Not Found");
        EXPECT_EQ(Probe("http://intranet/", server.Port()), c.SecondOutcome);
        m_client.CloseConnection();
        server.Finish();
        EXPECT_EQ(server.ConnectionCount(), 2U);
    }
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

// The credentials of an address are never sent, not even when the server asks for them; an
// address without a scheme then asks the same host, relative to the path asked before.
TEST_F(HttpClientTest, NeverSendsCredentialsAndTakesARelativeAddressAfterThePreviousPath) {
    ServerScript script = Answering("HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n");
    Answer(script, "HTTP/1.1 200 OK\r\n\r\n"); // on the connection kept open
    LoopbackServer server(script);
    const std::string host = "intranet:" + std::to_string(server.Port());
    EXPECT_EQ(Probe("http://user:secret@intranet/docs/index.htm", server.Port()),
              "protocol error 401: HTTP/1.1 401 Unauthorized");
    EXPECT_EQ(Probe("sub\\page.htm?x=1#frag", server.Port()), "success");
    server.Finish();
    ASSERT_EQ(server.ConnectionCount(), 1U);
    EXPECT_EQ(server.Received(), ExpectedRequest("/docs/index.htm", host) +
                                     ExpectedRequest("/docs/sub/page.htm?x=1", host));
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

// A server that never answers, or keeps every single read short but never finishes: header
// lines or interim responses, one byte every 10 ms for longer than any bound below.
struct TrickleCase {
    const char* Name;
    std::string Head;    // sent at once, after the request
    std::string Trickle; // then byte by byte
};

TEST(HttpClientBoundsTest, AServerThatTricklesIsCutOffAtTheReadTimeout) {
    std::string headerLines;
    for (int i = 0; i < 100; ++i)
        headerLines += "X: " + std::to_string(i % 10) + "\r\n";
    const TrickleCase cases[] = {
        {"header lines", "HTTP/1.1 200 OK\r\n", headerLines},
        {"interim responses", "", ManyContinues(40)},
        {"no status line", "", ""},
    };
    for (const TrickleCase& c : cases) {
        SCOPED_TRACE(c.Name);
        HttpClientSettings settings = TestSettings();
        settings.Connection.ReadTimeout = 400ms;
        HttpClient client(settings);
        ServerScript script;
        Answer(script, c.Head).Trickle(c.Trickle, 10ms);
        LoopbackServer server(script);
        client.SetPort(server.Port());

        const auto start = std::chrono::steady_clock::now();
        EXPECT_THROW(client.HeadRequest("http://intranet/"), ReadTimeoutError);
        // Bound: the read time-out of the response head; slack for a loaded machine. Each
        // trickle lasts at least 6 s.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 400ms + 3s);
    }
}

TEST(HttpClientBoundsTest, ARelativeAddressOnTheFirstProbeHasNoHostToAsk) {
    HttpClient client(TestSettings());
    client.SetPort(80);
    EXPECT_THROW(client.HeadRequest("docs/page.htm"), HttpError);
}

} // namespace
} // namespace velnorix
