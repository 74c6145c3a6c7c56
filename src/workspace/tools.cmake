# "归属地分析", "特色分拣" (keep/remove by digits, segment split, batch export), "增减前/后缀"
# and "生成号码": the list algorithms go into the core, their dialogs into the windows.
target_sources(nd_workspace_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/location_analysis.cpp ${CMAKE_CURRENT_LIST_DIR}/location_analysis.h
    ${CMAKE_CURRENT_LIST_DIR}/number_remain.cpp ${CMAKE_CURRENT_LIST_DIR}/number_remain.h
    ${CMAKE_CURRENT_LIST_DIR}/affix.cpp ${CMAKE_CURRENT_LIST_DIR}/affix.h
    ${CMAKE_CURRENT_LIST_DIR}/generate.cpp ${CMAKE_CURRENT_LIST_DIR}/generate.h
    ${CMAKE_CURRENT_LIST_DIR}/group_files.cpp ${CMAKE_CURRENT_LIST_DIR}/group_files.h
)

target_sources(nd_workspace PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/frm_remain.cpp ${CMAKE_CURRENT_LIST_DIR}/frm_remain.h
    ${CMAKE_CURRENT_LIST_DIR}/frm_remain_check_box.h
    ${CMAKE_CURRENT_LIST_DIR}/frm_addition.cpp ${CMAKE_CURRENT_LIST_DIR}/frm_addition.h
    ${CMAKE_CURRENT_LIST_DIR}/frm_generate.cpp ${CMAKE_CURRENT_LIST_DIR}/frm_generate.h
    ${CMAKE_CURRENT_LIST_DIR}/location_analysis_action.cpp ${CMAKE_CURRENT_LIST_DIR}/location_analysis_action.h
)
