# The application's identity, defined once. The context, the Windows resources
# and the install rules all take it from here.
set(ORV_PRODUCT_NAME "Quelvane Orv")
set(ORV_VERSION "${PROJECT_VERSION}")
set(ORV_VERSION_MAJOR "${PROJECT_VERSION_MAJOR}")
set(ORV_VERSION_MINOR "${PROJECT_VERSION_MINOR}")
set(ORV_VERSION_PATCH "${PROJECT_VERSION_PATCH}")
set(ORV_IDENTIFIER "com.marrowby.orv")
set(ORV_AUTHORS "Quelvane")
set(ORV_DESCRIPTION "${PROJECT_DESCRIPTION}")
set(ORV_PACKAGE_NAME "quelvane-orv")
set(ORV_COMPANY "marrowby")
