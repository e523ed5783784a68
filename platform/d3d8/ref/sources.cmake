set(VX_PART_SOURCES
    clip.cpp
    draw_setup.cpp
    fast_tile.cpp
    large_pages.cpp
    raster.cpp
    ref_device.cpp
    ref_provider.cpp
    sampler.cpp
    shade.cpp
    vertex_stage.cpp
    worker_pool.cpp)
# The per-pixel loops are written for the vectoriser; let it work on them in
# optimised builds.
set_source_files_properties(ref/fast_tile.cpp ref/shade.cpp ref/sampler.cpp ref/raster.cpp ref/vertex_stage.cpp
                            PROPERTIES COMPILE_OPTIONS "$<$<NOT:$<CONFIG:Debug>>:-O3>")
