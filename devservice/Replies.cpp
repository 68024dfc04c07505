/*
 * Builds the JSON answers of the REST handlers and looks up their request values. Each reply
 * builder ends in json(), which sets the HTTP status and the body. Messaging and envelope errors
 * still go out as HTTP 200 with their code inside the body, while httpError puts its code in the
 * HTTP status itself.
 */
#include "devservice/Replies.h"

namespace devservice::replies {

void json(httplib::Response& res, const nlohmann::json& body, int httpStatus) {
  res.status = httpStatus;
  // Whatever a client sent that is not UTF-8 and was kept as text cannot fail the answer.
  res.set_content(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                  "application/json; charset=utf-8");
}

void messagingOk(httplib::Response& res, const nlohmann::json& data) {
  nlohmann::json body = {{"result", 0}, {"description", ""}};
  // Null data leaves the key out, while an empty object or array is still sent as data.
  if (!data.is_null()) {
    body["data"] = data;
  }
  json(res, body);
}

void messagingError(httplib::Response& res, int result, const std::string& description) {
  json(res, {{"result", result}, {"description", description}});
}

void envelopeOk(httplib::Response& res, const nlohmann::json& result) {
  json(res, {{"status", 200}, {"message", "OK"}, {"result", result}, {"description", ""}});
}

void envelopeError(httplib::Response& res, int status, const std::string& description) {
  json(res, {{"status", status},
             {"message", description},
             {"result", nullptr},
             {"description", description}});
}

void httpError(httplib::Response& res, int httpStatus, const std::string& message) {
  json(res, {{"message", message}}, httpStatus);
}

std::string param(const httplib::Request& req, const std::string& name) {
  if (req.has_param(name.c_str())) {
    return req.get_param_value(name.c_str());
  }
  if (req.has_file(name.c_str())) {
    const auto field = req.get_file_value(name.c_str());
    // A part with a filename is an uploaded file, so its bytes are not returned as text; the
    // caller gets the same empty string as for an absent name.
    if (field.filename.empty()) {
      return field.content;
    }
  }
  return {};
}

}  // namespace devservice::replies
