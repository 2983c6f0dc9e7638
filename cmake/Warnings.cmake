# Warnings for the project's own targets only; CI turns them into errors through its preset.
set(QV_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
    -Wimplicit-fallthrough)

function(qv_warnings target)
    target_compile_options(${target} PRIVATE ${QV_WARNINGS})
endfunction()

# The core also refuses silent narrowing: a lost bit of a pixel channel or cipher word is the bug.
function(qv_core_warnings target)
    target_compile_options(${target} PRIVATE ${QV_WARNINGS} -Wconversion -Wsign-conversion)
endfunction()
