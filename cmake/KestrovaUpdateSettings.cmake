# Build settings of the receivers' update check: the update service, the maker's website and the
# service's access key. They are checked here so that a bad value fails the configure step rather
# than a plug-in in a user's host. The key is never echoed.
set(KESTROVA_UPDATE_SERVICE_URL "https://updates.kestrova-dsp.example" CACHE STRING
    "Update service base address, https://host[:port][/path] without a trailing slash; the usage report is posted to its /ping path")
set(KESTROVA_WEBSITE_DOMAIN "kestrova-dsp.example" CACHE STRING
    "The maker's website host name without its web-server label")
set(KESTROVA_WEBSITE_LABEL "www" CACHE STRING
    "The web-server label in front of KESTROVA_WEBSITE_DOMAIN (the website answers on both host forms)")
set(KESTROVA_UPDATE_API_KEY "" CACHE STRING
    "Update service access key: empty (no key header is sent) or 48 ASCII letters and digits")
mark_as_advanced(KESTROVA_UPDATE_API_KEY)

set(_kestrova_label "[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?")
set(_kestrova_host "${_kestrova_label}(\\.${_kestrova_label})+")

if(NOT KESTROVA_UPDATE_SERVICE_URL MATCHES
   "^https://${_kestrova_host}(:[0-9]+)?(/[A-Za-z0-9._~/-]*[A-Za-z0-9._~-])?$")
    message(FATAL_ERROR "KESTROVA_UPDATE_SERVICE_URL must be https://host[:port][/path] without a "
                        "trailing slash, query or user info (got '${KESTROVA_UPDATE_SERVICE_URL}')")
endif()
if(NOT KESTROVA_WEBSITE_DOMAIN MATCHES "^${_kestrova_host}$")
    message(FATAL_ERROR "KESTROVA_WEBSITE_DOMAIN must be a host name such as example.com "
                        "(got '${KESTROVA_WEBSITE_DOMAIN}')")
endif()
if(NOT KESTROVA_WEBSITE_LABEL MATCHES "^${_kestrova_label}$")
    message(FATAL_ERROR "KESTROVA_WEBSITE_LABEL must be one host label such as www "
                        "(got '${KESTROVA_WEBSITE_LABEL}')")
endif()
string(LENGTH "${KESTROVA_UPDATE_API_KEY}" _kestrova_key_length)
if(NOT _kestrova_key_length EQUAL 0
   AND NOT (_kestrova_key_length EQUAL 48 AND KESTROVA_UPDATE_API_KEY MATCHES "^[A-Za-z0-9]+$"))
    message(FATAL_ERROR "KESTROVA_UPDATE_API_KEY must be empty or 48 ASCII letters and digits")
endif()

# kestrova_write_update_settings(header): writes the settings into a generated header.
function(kestrova_write_update_settings header)
    configure_file(${PROJECT_SOURCE_DIR}/common/update/UpdateBuildSettings.h.in ${header} @ONLY)
endfunction()
