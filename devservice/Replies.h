#pragma once
// Reply shapes shared by the REST handlers: the messaging API's {"result", ...} objects and
// the customer-service envelope {"status", "message", "result", "description"}.

#include <string>

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace devservice::replies {

void json(httplib::Response& res, const nlohmann::json& body, int httpStatus = 200);
void messagingOk(httplib::Response& res, const nlohmann::json& data);
void messagingError(httplib::Response& res, int result, const std::string& description);
void envelopeOk(httplib::Response& res, const nlohmann::json& result);
void envelopeError(httplib::Response& res, int status, const std::string& description);
void httpError(httplib::Response& res, int httpStatus, const std::string& message);
// Request value from the query, the form body or a multipart text field, in that order.
std::string param(const httplib::Request& req, const std::string& name);

}  // namespace devservice::replies
