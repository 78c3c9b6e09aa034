#pragma once
// Route registration: every handler gets a pooled connection and, unless the route is public,
// the authenticated caller; refusals become {"message": ...} answers.
#include "db/connection.hpp"
#include "db/group_commit.hpp"
#include "http/auth.hpp"
#include "http/menu_cache.hpp"
#include "http/service_config.hpp"

#include <httplib.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace plovani::http {

struct ServiceState {
    explicit ServiceState(ServiceConfig c)
        : config(std::move(c)), pool(config.db_path), writer(pool) {}
    ServiceConfig config;
    db::ConnectionPool pool;
    MenuCache menu_cache;
    // The order floor's writes, committed in groups.
    db::GroupCommitter writer;
};

struct Call {
    const httplib::Request& req;
    db::Connection& conn;
    const ServiceConfig& config;
    std::optional<Caller> caller;
    ServiceState& state;

    const Caller& who() const { return *caller; }
    // The n-th path parameter of the route pattern.
    std::string param(size_t n) const { return req.matches[n]; }
    // Runs job on the group-committed writer: the job gets this call with the writer's
    // connection, and its reply comes back once its changes are durable.
    template <class Job> auto write(Job job) -> decltype(job(*this)) {
        std::optional<decltype(job(*this))> reply;
        state.writer.run([&](db::Connection& writer) {
            Call on_writer{req, writer, config, caller, state};
            reply.emplace(job(on_writer));
        });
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

class Router {
  public:
    Router(httplib::Server& server, ServiceState& state) : server_(server), state_(state) {}

    void get(const std::string& pattern, Access access, Handler h);
    void post(const std::string& pattern, Access access, Handler h);
    void put(const std::string& pattern, Access access, Handler h);
    void patch(const std::string& pattern, Access access, Handler h);
    void del(const std::string& pattern, Access access, Handler h);

  private:
    httplib::Server::Handler wrap(Access access, Handler h);
    httplib::Server& server_;
    ServiceState& state_;
};

// The answer text of a JSON body.
std::string to_text(const nlohmann::json& body);
void send_json(httplib::Response& res, int status, const nlohmann::json& body);
void send_message(httplib::Response& res, int status, const std::string& message);

} // namespace plovani::http
