#include "http/api_error.hpp"
#include "http/batch_ids.hpp"
#include "http/json_body.hpp"
#include "http/routes.hpp"

#include <array>

namespace plovani::http {

namespace {

constexpr size_t kMaxCalls = 100;

struct Batchable {
    const char* method;
    std::string pattern; // as registered, under /api
};

// The calls the offline queue replays; nothing else may ride in a batch.
const std::array<Batchable, 11>& batchable() {
    const std::string id = kId;
    static const std::array<Batchable, 11> calls = {{
        {"POST", "/api/orders"},
        {"POST", "/api/orders/" + id + "/complete-payment"},
        {"POST", "/api/tables"},
        {"DELETE", "/api/tables/" + id},
        {"POST", "/api/categories"},
        {"DELETE", "/api/categories/" + id},
        {"POST", "/api/menu-items"},
        {"PATCH", "/api/menu-items/" + id},
        {"DELETE", "/api/menu-items/" + id},
        {"POST", "/api/coupons"},
        {"DELETE", "/api/coupons/" + id},
    }};
    return calls;
}

const Batchable* batchable_route(const Router::Match& m) {
    for (const auto& call : batchable()) {
        if (m.is(call.method, call.pattern))
            return &call;
    }
    return nullptr;
}

// One call of the batch, checked before any is performed.
struct SubCall {
    Request req;
    const Batchable* route;
    std::optional<json> body;
};

std::string text_member(const json& call, const char* key, const std::string& where) {
    auto it = call.find(key);
    if (it == call.end() || !it->is_string())
        throw bad_request(where + key + " must be a text");
    return it->get<std::string>();
}

std::vector<SubCall> read_calls(const Router& router, const Call& batch) {
    // Checked for its nesting before it is built, as every body is.
    const json body = parse_object_body(batch.req);
    auto calls = body.find("calls");
    if (calls == body.end() || !calls->is_array())
        throw bad_request("calls must be a list");
    if (calls->size() > kMaxCalls)
        throw bad_request("A batch holds at most 100 calls");
    std::vector<SubCall> out;
    for (const auto& call : *calls) {
        const std::string where = "Call " + std::to_string(out.size() + 1) + ": ";
        if (!call.is_object())
            throw bad_request(where + "not a call");
        const std::string method = text_member(call, "method", where);
        const std::string path = text_member(call, "path", where);
        if (path.find('?') != std::string::npos)
            throw bad_request(where + "path must not hold a query");
        Request req;
        req.method = method;
        req.path = "/api" + url_decode(path, false);
        req.headers = batch.req.headers;
        req.remote_address = batch.req.remote_address;
        const Batchable* route = batchable_route(router.match(req));
        if (!route)
            throw bad_request(where + method + " " + path + " cannot be sent in a batch");
        auto member = call.find("body");
        out.push_back({std::move(req), route,
                       member == call.end() ? std::nullopt : std::optional<json>(*member)});
    }
    return out;
}

// The path of the call's route with its ids renamed as the batch learned them.
std::string renamed_path(const SubCall& call, const BatchIds& ids) {
    std::string path = call.route->pattern;
    const std::string id = kId;
    size_t n = 1, at = 0;
    while ((at = path.find(id, at)) != std::string::npos) {
        const std::string name = ids.renamed(call.req.matches.at(n++));
        path.replace(at, id.size(), name);
        at += name.size();
    }
    return path;
}

json answer_body(const Response& res) {
    const std::string_view text = res.body_text();
    json body = json::parse(text, nullptr, false);
    return body.is_discarded() ? json(std::string(text)) : body;
}

} // namespace

void register_sync_routes(Router& r) {
    // Each call goes through the router as if it had come alone, with the batch's headers, in
    // order; a 401 or a failure of the service ends the batch, so the terminal never sees a
    // later call made before an earlier one it has to send again.
    r.post("/api/sync/batch", Access::SignedIn, [&r](Call& c) -> Reply {
        auto calls = read_calls(r, c);
        BatchIds ids;
        json results = json::array();
        for (auto& call : calls) {
            call.req.path = renamed_path(call, ids);
            if (call.body) {
                ids.rename(*call.body);
                call.req.body = to_text(*call.body);
            }
            Router::Match m = r.match(call.req);
            // Renamed ids are the service's own; one that no longer fits its segment reaches
            // no route rather than another one.
            if (!m.is(call.req.method, call.route->pattern))
                m = {};
            const Response res = r.respond(m, call.req);
            json answer = answer_body(res);
            if (res.status >= 200 && res.status < 300 && call.body)
                ids.learn(*call.body, answer);
            results.push_back({{"status", res.status}, {"body", std::move(answer)}});
            if (res.status == 401 || res.status >= 500)
                break;
        }
        return {200, {{"results", std::move(results)}}};
    });
}

} // namespace plovani::http
