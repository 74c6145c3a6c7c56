# The login, sign-up and contact-details dialogs, the account and detail pages.
# (Included from CMakeLists.txt of this folder.)
target_sources(nd_service PRIVATE
    account_page.cpp account_page.h
    detail_page.cpp detail_page.h
    digits_only_key_filter.cpp digits_only_key_filter.h
    email_domains.cpp email_domains.h
    form_parts.cpp form_parts.h
    frm_login.cpp frm_login.h
    frm_reg.cpp frm_reg.h
    frm_set_param.cpp frm_set_param.h
    install_service.cpp install_service.h
    string_grid.cpp string_grid.h
    title_labels.cpp title_labels.h
    verification_code.cpp verification_code.h
)
target_link_libraries(nd_service PUBLIC nd_web nd_print)
