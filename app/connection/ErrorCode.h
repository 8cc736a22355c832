#pragma once

#include <QMetaType>

// Error codes of requests, results and login failures. Only the numbers are
// part of the contract; 0 means success.
enum ErrorCode : int {
    EC_OK = 0,
    EC_LOGIN_USAGE = 1,           // login used out of order or with an unsupported method
    EC_ABORTED = 2,               // "Aborted by user."
    EC_INVALID_URL = 3,           // "Invalid URL"
    EC_NETWORK = 4,               // any reply error without a code of its own
    EC_TIMEOUT = 5,               // inactivity timer ran out
    EC_UNKNOWN_NETWORK = 6,       // QNetworkReply::UnknownNetworkError
    EC_SERVICE_UNAVAILABLE = 7,   // QNetworkReply::ServiceUnavailableError
    EC_HTTP_REDIRECT = 8,         // HTTP 300-399 (redirects are not followed)
    EC_HTTP_STATUS = 9,           // HTTP below 200 or from 400 up
    EC_RESPONSE_STATUS = 10,      // envelope status without a code of its own
    EC_HOST_NOT_FOUND = 11,
    EC_PROXY_AUTH = 12,           // proxy refused for want of accepted credentials
    EC_SSL = 13,                  // TLS handshake failed or TLS errors not ignored
    EC_CONNECTION_FAILED = 14,    // version check at start could not reach the service
    EC_CONNECTION_REFUSED = 15,
    EC_LOGIN_FAILED = 18,
    EC_ACCOUNT_EXPIRED = 19,
    EC_ACCOUNT_INHERITED = 20,
    EC_STATUS_10907 = 22,         // no session status check for this one
    EC_STATUS_10910 = 23,
    EC_STATUS_10911 = 24,
    EC_EMPTY_RESPONSE = 25,
    EC_BAD_RESPONSE = 26,
    EC_UPLOAD_OPEN = 27,
    EC_STATUS_10904 = 28,
    EC_DOWNLOAD = 30
};

Q_DECLARE_METATYPE(ErrorCode)
