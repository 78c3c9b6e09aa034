/*
 * Keeps the route table and turns a matched route into a full answer. add splits each pattern into
 * segments once. match compares a request's split path with those segments one by one and fills
 * req.matches. respond applies CORS first; then run acquires a pooled connection, authenticates
 * when the route needs it, calls the handler, and maps its reply or any exception to a JSON answer
 * with a Server-Timing header for the database writer.
 */
#include "http/router.hpp"

#include "db/writer_time.hpp"
#include "http/api_error.hpp"
#include "http/cors.hpp"
#include "http/routes.hpp"

#include <cstdio>
#include <iostream>

namespace plovani::http {

std::string to_text(const nlohmann::json& body) {
    // Compact output without ASCII escaping. The replace handler substitutes invalid UTF-8 in
    // strings instead of throwing while the answer is written.
    return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

namespace {
// The segment marker for an {id}. A request segment matches it when it is non-empty.
constexpr const char* kCapture = "{}";

void send_text(Response& res, int status, std::string text) {
    res.status = status;
    res.body = std::move(text);
    res.set_header("Content-Type", "application/json");
}

// Splits on every '/' and keeps empty pieces: "/api/x" gives "", "api", "x", and "/api/" gives "",
// "api", "". A trailing slash therefore never matches a pattern that ends in an {id}.
std::vector<std::string> split_path(std::string_view path) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at <= path.size()) {
        const size_t slash = path.find('/', at);
        const size_t end = slash == std::string_view::npos ? path.size() : slash;
        out.emplace_back(path.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

// "writer;dur=12.345": the milliseconds the request held the database writer.
std::string writer_timing(std::chrono::nanoseconds spent) {
    char text[64];
    // 12345678 ns prints as "writer;dur=12.346".
    std::snprintf(text, sizeof text, "writer;dur=%.3f",
                  std::chrono::duration<double, std::milli>(spent).count());
    return text;
}
} // namespace

void send_json(Response& res, int status, const nlohmann::json& body) {
    send_text(res, status, to_text(body));
}

void send_message(Response& res, int status, const std::string& message) {
    send_json(res, status, {{"message", message}});
}

void Router::add(const char* method, const std::string& pattern, Access access, Handler h,
                 bool on_pool) {
    // kId holds a "/" of its own, so it is swapped for a marker before the split.
    std::string marked = pattern;
    const std::string id = kId;
    // "/api/orders/([^/]+)" becomes "/api/orders/{}", which splits into "", "api", "orders", "{}".
    for (size_t at; (at = marked.find(id)) != std::string::npos;)
        marked.replace(at, id.size(), kCapture);
    routes_.push_back({method, pattern, split_path(marked), access, std::move(h), on_pool});
}

void Router::get(const std::string& p, Access a, Handler h, Lane lane) {
    // A GET runs on the pool only when asked with Lane::Pool; every other method always does.
    add("GET", p, a, std::move(h), lane == Lane::Pool);
}
void Router::post(const std::string& p, Access a, Handler h) {
    add("POST", p, a, std::move(h), true);
}
void Router::put(const std::string& p, Access a, Handler h) {
    add("PUT", p, a, std::move(h), true);
}
void Router::patch(const std::string& p, Access a, Handler h) {
    add("PATCH", p, a, std::move(h), true);
}
void Router::del(const std::string& p, Access a, Handler h) {
    add("DELETE", p, a, std::move(h), true);
}

bool Router::Match::on_pool() const {
    // False without a route, so preflights and unknown paths are never moved to the pool.
    return route && route->on_pool;
}

bool Router::Match::is(std::string_view method, std::string_view pattern) const {
    return route && route->method == method && route->pattern == pattern;
}

Router::Match Router::match(Request& req) const {
    // A preflight matches no route, so respond answers it through CORS alone.
    if (req.method == "OPTIONS")
        return {};
    const auto segments = split_path(req.path);
    for (const auto& route : routes_) {
        // Segment counts must be equal, so a route never matches a longer or shorter path.
        if (route.method != req.method || route.segments.size() != segments.size())
            continue;
        bool same = true;
        for (size_t i = 0; i < segments.size() && same; ++i) {
            same = route.segments[i] == kCapture ? !segments[i].empty()
                                                 : route.segments[i] == segments[i];
        }
        if (!same)
            continue;
        // matches[0] is the whole path and each {id} follows in pattern order, as Call::param
        // expects.
        req.matches = {req.path};
        for (size_t i = 0; i < segments.size(); ++i) {
            if (route.segments[i] == kCapture)
                req.matches.push_back(segments[i]);
        }
        // Routes are checked in the order they were registered, so an earlier literal path wins
        // over a later {id} path of the same shape.
        return {&route};
    }
    return {};
}

Response Router::respond(const Match& m, const Request& req) const {
    Response res;
    // For a preflight, the CORS answer is the whole response.
    if (apply_cors(state_.config.origins, req, res))
        return res;
    if (!m.route) {
        send_message(res, 404, "No such endpoint");
        return res;
    }
    Response answer = run(*m.route, req);
    // The CORS headers gathered before the route ran are laid over its answer and replace any
    // header of the same name.
    for (auto& header : res.headers)
        answer.set_header(std::move(header.first), std::move(header.second));
    return answer;
}

Response Router::run(const Route& route, const Request& req) const {
    Response res;
    // Started before the try block so that writer time used by a failed call is still reported.
    db::WriterTime spent;
    try {
        // Acquired inside the try block, so a failure to get a connection becomes an error answer
        // instead of escaping.
        auto lease = state_.pool.acquire();
        Call call{req, *lease, state_.config, std::nullopt, state_};
        // Public routes leave caller empty; who() must not be called there.
        if (route.access == Access::SignedIn)
            call.caller = authenticate(*lease, req);
        Reply reply = route.handler(call);
        // A cached text is shared as it is, with no new serialisation or copy.
        if (reply.serialized) {
            res.status = reply.status;
            res.shared_body = std::move(reply.serialized);
            res.set_header("Content-Type", "application/json");
        } else {
            send_json(res, reply.status, reply.body);
        }
    } catch (const ApiError& e) {
        send_message(res, e.status, e.message);
        if (e.retry_after > 0)
            res.set_header("Retry-After", std::to_string(e.retry_after));
    } catch (const db::DbError& e) {
        // Handled in its own clause ahead of the generic one, so a constraint violation becomes a
        // 409 and other database errors become a logged 500.
        if (e.code == SQLITE_CONSTRAINT) {
            send_message(res, 409, "The change conflicts with data already stored");
        } else {
            std::cerr << "database error on " << req.method << " " << req.path << ": " << e.what()
                      << "\n";
            send_message(res, 500, "Internal server error");
        }
    } catch (const std::exception& e) {
        std::cerr << "error on " << req.method << " " << req.path << ": " << e.what() << "\n";
        send_message(res, 500, "Internal server error");
    }
    if (spent.used())
        res.set_header("Server-Timing", writer_timing(spent.total()));
    return res;
}

} // namespace plovani::http
