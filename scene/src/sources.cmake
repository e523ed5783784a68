set(VX_PART_SOURCES media_lookup.cpp cursor_rotation.cpp mesh_model.cpp mirror_saver.cpp)
