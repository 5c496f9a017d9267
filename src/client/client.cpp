/*
 * Each exchange builds a request, passes it through `send`, and hands the body to the reader for
 * that kind of answer. When the answer page names a further file, `download_link` fetches it in a
 * second request. Each step returns an `expected`, and the first failure goes back to the caller
 * as it is, so later steps run only on a good result.
 */
#include "client/client.hpp"

#include "client/links.hpp"
#include "i18n/tr.hpp"
#include "model/text.hpp"

namespace quiravel {

namespace {

std::string without_trailing_slashes(std::string url) {
  while (url.ends_with('/')) url.pop_back();
  return url;
}

}  // namespace

Client::Client(ClientOptions options, std::unique_ptr<HttpTransport> transport)
    : options_(std::move(options)), transport_(std::move(transport)) {
  options_.base_url = without_trailing_slashes(std::move(options_.base_url));
}

expected<std::string, ClientError> Client::send(const HttpRequest& request, AnswerUse use) {
  return read_response(transport_->perform(request), use);
}

expected<std::string, ClientError> Client::download_link(std::string_view link) {
  auto url = link_address(link, options_.base_url, options_.service_domain);
  if (!url) return unexpected(std::move(url).error());
  return send({HttpRequest::Method::Get, std::move(*url), {}, {}}, AnswerUse::Download);
}

expected<CardImage, ClientError> Client::fetch_card_image(const Credentials& who, const Qso& qso,
                                                          std::string_view mode) {
  auto page = send({HttpRequest::Method::Post, options_.base_url + "/qslcard/GeteQSL.cfm",
                    "application/x-www-form-urlencoded", form_encode(card_form_fields(who, qso, mode))},
                    AnswerUse::Page);
  if (!page) return unexpected(std::move(page).error());
  // The reader takes the body over, so `page` must not be read after this call.
  auto card = read_card_page(std::move(*page), who.password);
  if (!card) return unexpected(std::move(card).error());
  auto file = download_link(card->link);
  if (!file) return unexpected(std::move(file).error());
  // The type comes from the bytes, not from the link's name, so an error page served under an
  // image link is refused here.
  const std::string_view ext = image_extension(*file);
  if (ext.empty()) return unexpected(not_an_image_error());
  CardImage image;
  image.bytes.assign(file->begin(), file->end());
  image.ext = std::string(ext);
  image.throttled = card->throttled;
  return image;
}

expected<std::string, ClientError> Client::download_log(std::string_view page, const Credentials& who,
                                                        const FieldList& extra) {
  std::string url = options_.base_url + "/qslcard/";
  url.append(page).push_back('?');
  url.append(form_encode(log_query_fields(who, extra)));
  auto answer = send({HttpRequest::Method::Get, std::move(url), {}, {}}, AnswerUse::Page);
  if (!answer) return unexpected(std::move(answer).error());
  auto log_page = read_log_page(std::move(*answer), who.password);
  if (!log_page) return unexpected(std::move(log_page).error());
  // No link is a success with empty text, not an error. A linked file of zero bytes gives the same
  // result, since `is_adif_text` accepts it.
  if (!log_page->link) return std::string();
  auto file = download_link(*log_page->link);
  if (!file) return unexpected(std::move(file).error());
  if (!is_adif_text(*file)) {
    return unexpected(ClientError{ClientErrorKind::Unexpected, std::string(tr("il file ricevuto non è in formato ADIF"))});
  }
  return file;
}

expected<UploadReport, ClientError> Client::upload_adif(const Credentials& who, std::string_view adif) {
  std::string body = multipart_body(who.call, who.password, adif);
  // An empty body means the data holds the form's boundary, which would split the parts in the
  // wrong place; nothing is sent then.
  if (body.empty()) {
    return unexpected(ClientError{ClientErrorKind::Unexpected,
                                  std::string(tr("i dati da inviare contengono il separatore del modulo"))});
  }
  auto reply = send({HttpRequest::Method::Post, options_.base_url + "/qslcard/ImportADIF.cfm",
                     "multipart/form-data; boundary=" + std::string(upload_boundary), std::move(body)},
                     AnswerUse::Page);
  if (!reply) return unexpected(std::move(reply).error());
  return read_upload_reply(std::move(*reply), who.password);
}

expected<std::string, ClientError> Client::download_country_file(std::string_view address) {
  auto url = country_file_address(address, options_.country_domain);
  if (!url) return unexpected(std::move(url).error());
  auto body = send({HttpRequest::Method::Get, std::move(*url), {}, {}}, AnswerUse::Download);
  if (!body) return unexpected(std::move(body).error());
  make_valid_utf8(*body);
  return std::move(*body);
}

expected<std::unique_ptr<Client>, std::string> new_client(ClientOptions options) {
  auto transport = make_system_transport(options.transport);
  if (!transport) return unexpected(std::move(transport).error());
  // `options` is moved only now, after `options.transport` was read to make the transport.
  return std::make_unique<Client>(std::move(options), std::move(*transport));
}

expected<std::unique_ptr<Client>, std::string> new_client(std::string_view base_url) {
  ClientOptions options = default_client_options();
  // Only the base changes. `service_domain` keeps its default, and `download_link` checks relative
  // links joined to this base against it too.
  options.base_url = std::string(base_url);
  return new_client(std::move(options));
}

}  // namespace quiravel
