// libcurl, loaded on first use.
//
// libcurl and the thirty libraries it depends on cost every process about
// four milliseconds to load, which most commands (help, version, local
// discovery) would pay for nothing. The program is therefore not linked
// with it: these definitions of the entry points the client uses open the
// library when one of them is first called and forward to it.
#include <curl/curl.h>

#include <cstdarg>

#include "client/curl_library.h"
#include "util/shared_library.h"

TARN_ON_DEMAND_LIBRARY("libcurl.so.4", "libcurl4");

namespace tarn::client {

Error require_libcurl() { return on_demand_library().require(); }

}  // namespace tarn::client

extern "C" {

CURLcode curl_global_init(long flags) {
  TARN_FORWARD(curl_global_init);
  return real(flags);
}

void curl_global_cleanup(void) {
  TARN_FORWARD(curl_global_cleanup);
  real();
}

CURL* curl_easy_init(void) {
  TARN_FORWARD(curl_easy_init);
  return real();
}

void curl_easy_cleanup(CURL* handle) {
  TARN_FORWARD(curl_easy_cleanup);
  real(handle);
}

void curl_easy_reset(CURL* handle) {
  TARN_FORWARD(curl_easy_reset);
  real(handle);
}

// curl.h declares these with an enum as the last named parameter, which
// Clang warns may be promoted before "..."; these enums are the size of an
// int and are passed as one, so va_start finds the arguments after them as
// the library's own definitions do.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wvarargs"
#endif

// The option's type is encoded in its number, which says how to take the
// one argument that follows.
CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
  TARN_FORWARD(curl_easy_setopt);
  va_list args;
  va_start(args, option);
  CURLcode result;
  if (option < CURLOPTTYPE_OBJECTPOINT) {
    result = real(handle, option, va_arg(args, long));
  } else if (option < CURLOPTTYPE_OFF_T) {
    result = real(handle, option, va_arg(args, void*));
  } else if (option < CURLOPTTYPE_BLOB) {
    result = real(handle, option, va_arg(args, curl_off_t));
  } else {
    result = real(handle, option, va_arg(args, void*));
  }
  va_end(args);
  return result;
}

CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
  TARN_FORWARD(curl_easy_getinfo);
  va_list args;
  va_start(args, info);
  CURLcode result = real(handle, info, va_arg(args, void*));
  va_end(args);
  return result;
}

#if defined(__clang__)
#pragma clang diagnostic pop
#endif

const char* curl_easy_strerror(CURLcode code) {
  TARN_FORWARD(curl_easy_strerror);
  return real(code);
}

CURLM* curl_multi_init(void) {
  TARN_FORWARD(curl_multi_init);
  return real();
}

CURLMcode curl_multi_cleanup(CURLM* multi) {
  TARN_FORWARD(curl_multi_cleanup);
  return real(multi);
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* handle) {
  TARN_FORWARD(curl_multi_add_handle);
  return real(multi, handle);
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* handle) {
  TARN_FORWARD(curl_multi_remove_handle);
  return real(multi, handle);
}

CURLMcode curl_multi_perform(CURLM* multi, int* running) {
  TARN_FORWARD(curl_multi_perform);
  return real(multi, running);
}

CURLMcode curl_multi_poll(CURLM* multi, struct curl_waitfd extra[], unsigned int count, int timeout_ms, int* numfds) {
  TARN_FORWARD(curl_multi_poll);
  return real(multi, extra, count, timeout_ms, numfds);
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* queued) {
  TARN_FORWARD(curl_multi_info_read);
  return real(multi, queued);
}

const char* curl_multi_strerror(CURLMcode code) {
  TARN_FORWARD(curl_multi_strerror);
  return real(code);
}

curl_slist* curl_slist_append(curl_slist* list, const char* text) {
  TARN_FORWARD(curl_slist_append);
  return real(list, text);
}

void curl_slist_free_all(curl_slist* list) {
  TARN_FORWARD(curl_slist_free_all);
  real(list);
}

curl_mime* curl_mime_init(CURL* handle) {
  TARN_FORWARD(curl_mime_init);
  return real(handle);
}

void curl_mime_free(curl_mime* mime) {
  TARN_FORWARD(curl_mime_free);
  real(mime);
}

curl_mimepart* curl_mime_addpart(curl_mime* mime) {
  TARN_FORWARD(curl_mime_addpart);
  return real(mime);
}

CURLcode curl_mime_name(curl_mimepart* part, const char* name) {
  TARN_FORWARD(curl_mime_name);
  return real(part, name);
}

CURLcode curl_mime_filename(curl_mimepart* part, const char* filename) {
  TARN_FORWARD(curl_mime_filename);
  return real(part, filename);
}

CURLcode curl_mime_type(curl_mimepart* part, const char* mimetype) {
  TARN_FORWARD(curl_mime_type);
  return real(part, mimetype);
}

CURLcode curl_mime_data(curl_mimepart* part, const char* data, size_t datasize) {
  TARN_FORWARD(curl_mime_data);
  return real(part, data, datasize);
}

CURLcode curl_mime_data_cb(curl_mimepart* part, curl_off_t datasize, curl_read_callback readfunc,
                           curl_seek_callback seekfunc, curl_free_callback freefunc, void* arg) {
  TARN_FORWARD(curl_mime_data_cb);
  return real(part, datasize, readfunc, seekfunc, freefunc, arg);
}

CURLU* curl_url(void) {
  TARN_FORWARD(curl_url);
  return real();
}

void curl_url_cleanup(CURLU* handle) {
  TARN_FORWARD(curl_url_cleanup);
  real(handle);
}

CURLUcode curl_url_set(CURLU* handle, CURLUPart what, const char* part, unsigned int flags) {
  TARN_FORWARD(curl_url_set);
  return real(handle, what, part, flags);
}

CURLUcode curl_url_get(CURLU* handle, CURLUPart what, char** part, unsigned int flags) {
  TARN_FORWARD(curl_url_get);
  return real(handle, what, part, flags);
}

void curl_free(void* p) {
  TARN_FORWARD(curl_free);
  real(p);
}

}  // extern "C"
