set(VX_PART_SOURCES
    active_dialogs.cpp
    dialog_manager.cpp
    dialog_template.cpp
    dialog_texts.cpp
    open_file_dialog.cpp)
