# Remote-modem link: frames, the control, the dialing settings and the remote screen's jobs.
rud_library(link_remote
  SOURCES
    RemoteControl.cpp RemoteControl.h
    RemoteFrame.cpp RemoteFrame.h
    RemoteJobs.cpp RemoteJobs.h
    RemoteSettings.cpp RemoteSettings.h
  LIBS link common platform Qt6::Core)

# The remote operation screen and its detail dialog.
add_subdirectory(remote)
