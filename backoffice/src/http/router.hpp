#pragma once
// Route registration: every handler gets a pooled connection and, unless the route is public,
// the authenticated caller; refusals become {"message": ...} answers.
#include "db/connection.hpp"
#include "db/group_commit.hpp"
#include "http/auth.hpp"
#include "http/menu_cache.hpp"
#include "http/message.hpp"
#include "http/password_work.hpp"
#include "http/service_config.hpp"
#include "http/side_work.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plovani::http {

struct ServiceState {
    explicit ServiceState(ServiceConfig c)
        : config(std::move(c)), pool(config.db_path), writer(pool),
          passwords(config.password_threads, config.password_waiting),
          long_reads(config.long_read_threads, config.long_read_waiting,
                     "The service is busy with other exports; please try again in a moment"),
          batches(config.batch_threads, config.batch_waiting,
                  "The service is busy sending other terminals' changes; please try again in a "
                  "moment",
                  kBelowRequestsNice),
          account_throttle(config.account_throttle), address_throttle(config.address_throttle) {}
    ServiceConfig config;
    db::ConnectionPool pool;
    MenuCache menu_cache;
    // The order floor's writes, committed in groups.
    db::GroupCommitter writer;
    PasswordWork passwords;
    SideWork long_reads;
    // The sync batches: a terminal's replay is bulk work that yields the cores to live orders,
    // as the password checks do.
    SideWork batches;
    domain::LoginThrottle account_throttle, address_throttle;
};

struct Call {
    const Request& req;
    db::Connection& conn;
    const ServiceConfig& config;
    std::optional<Caller> caller;
    ServiceState& state;

    const Caller& who() const { return *caller; }
    // The n-th path parameter of the route pattern.
    std::string param(size_t n) const { return req.matches[n]; }
    // Runs job on the group-committed writer: the job gets this call with the writer's
    // connection, and its reply comes back once its changes are durable. A request whose body
    // passes 8 KiB (an order of about 90 lines) weighs as a heavy job.
    template <class Job> auto write(Job job) -> decltype(job(*this)) {
        std::optional<decltype(job(*this))> reply;
        state.writer.run(
            [&](db::Connection& writer) {
                Call on_writer{req, writer, config, caller, state};
                reply.emplace(job(on_writer));
            },
            req.body.size() > 8 * 1024 ? db::GroupCommitter::Weight::Heavy
                                       : db::GroupCommitter::Weight::Light);
        return std::move(*reply);
    }
};

struct Reply {
    Reply(int s, nlohmann::json b) : status(s), body(std::move(b)) {}
    Reply(int s, std::shared_ptr<const std::string> text)
        : status(s), serialized(std::move(text)) {}
    int status = 200;
    nlohmann::json body;
    // An answer already serialised (a cached list); sent instead of body when set.
    std::shared_ptr<const std::string> serialized;
};

using Handler = std::function<Reply(Call&)>;
enum class Access { Public, SignedIn };
// Where a route runs: reads (GET) on the event threads that read the request, which saves two
// thread hand-overs per call; anything that may wait (a write, its group commit, a password
// check, a long report) on the worker pool, so that no event thread is held.
enum class Lane { ByMethod, Pool };

// The route table: patterns are paths whose {id} segments are written as kId; the first
// registered pattern that matches wins.
class Router {
    struct Route;

  public:
    explicit Router(ServiceState& state) : state_(state) {}

    void get(const std::string& pattern, Access access, Handler h, Lane lane = Lane::ByMethod);
    void post(const std::string& pattern, Access access, Handler h);
    void put(const std::string& pattern, Access access, Handler h);
    void patch(const std::string& pattern, Access access, Handler h);
    void del(const std::string& pattern, Access access, Handler h);

    // The route a request reaches (its {id}s go into req.matches); none for a preflight or an
    // unknown path.
    struct Match {
        const Route* route = nullptr;
        bool on_pool() const;
        // Whether the request reached the route registered with this method and pattern.
        bool is(std::string_view method, std::string_view pattern) const;
    };
    Match match(Request& req) const;
    // The whole answer: CORS, then the route's reply or refusal (404 without a route). Safe to
    // call from many threads at once.
    Response respond(const Match& m, const Request& req) const;

  private:
    struct Route {
        std::string method;
        std::string pattern;
        std::vector<std::string> segments; // "{}" where the pattern takes an {id}
        Access access;
        Handler handler;
        bool on_pool;
    };
    void add(const char* method, const std::string& pattern, Access access, Handler h,
             bool on_pool);
    Response run(const Route& route, const Request& req) const;

    ServiceState& state_;
    std::vector<Route> routes_;
};

// The answer text of a JSON body.
std::string to_text(const nlohmann::json& body);
void send_json(Response& res, int status, const nlohmann::json& body);
void send_message(Response& res, int status, const std::string& message);

} // namespace plovani::http
