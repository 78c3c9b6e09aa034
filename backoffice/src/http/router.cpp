#include "http/router.hpp"

#include "http/api_error.hpp"

#include <iostream>

namespace plovani::http {

std::string to_text(const nlohmann::json& body) {
    return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

namespace {
// Like set_content, without copying the text (this library version has no moving overload).
void send_text(httplib::Response& res, int status, std::string text) {
    res.status = status;
    res.body = std::move(text);
    res.headers.erase("Content-Type");
    res.set_header("Content-Type", "application/json");
}
} // namespace

void send_json(httplib::Response& res, int status, const nlohmann::json& body) {
    send_text(res, status, to_text(body));
}

void send_message(httplib::Response& res, int status, const std::string& message) {
    send_json(res, status, {{"message", message}});
}

httplib::Server::Handler Router::wrap(Access access, Handler h) {
    // The router is only a registration helper; the handlers keep the state, not the router.
    ServiceState* state = &state_;
    return [state, access, h = std::move(h)](const httplib::Request& req, httplib::Response& res) {
        try {
            auto lease = state->pool.acquire();
            Call call{req, *lease, state->config, std::nullopt, *state};
            if (access == Access::SignedIn)
                call.caller = authenticate(*lease, req);
            Reply reply = h(call);
            if (reply.serialized) {
                send_text(res, reply.status, *reply.serialized);
            } else {
                send_json(res, reply.status, reply.body);
            }
        } catch (const ApiError& e) {
            send_message(res, e.status, e.message);
        } catch (const db::DbError& e) {
            if (e.code == SQLITE_CONSTRAINT) {
                send_message(res, 409, "The change conflicts with data already stored");
            } else {
                std::cerr << "database error on " << req.method << " " << req.path << ": "
                          << e.what() << "\n";
                send_message(res, 500, "Internal server error");
            }
        } catch (const std::exception& e) {
            std::cerr << "error on " << req.method << " " << req.path << ": " << e.what() << "\n";
            send_message(res, 500, "Internal server error");
        }
    };
}

void Router::get(const std::string& p, Access a, Handler h) {
    server_.Get(p, wrap(a, std::move(h)));
}
void Router::post(const std::string& p, Access a, Handler h) {
    server_.Post(p, wrap(a, std::move(h)));
}
void Router::put(const std::string& p, Access a, Handler h) {
    server_.Put(p, wrap(a, std::move(h)));
}
void Router::patch(const std::string& p, Access a, Handler h) {
    server_.Patch(p, wrap(a, std::move(h)));
}
void Router::del(const std::string& p, Access a, Handler h) {
    server_.Delete(p, wrap(a, std::move(h)));
}

} // namespace plovani::http
