# shellcheck shell=bash
# nginx tuned for serving a few small static files over keep-alive
# connections. Sourced by bench/run.

# A location that answers URI with FILE (relative to the root) as TYPE, with
# a Cache-Control header when CACHE_CONTROL is not empty.
nginx_location() {
  local uri=$1 file=$2 type=$3 cache_control=$4
  printf '    location = %s {\n      default_type "%s";\n      try_files /%s =404;\n' "$uri" "$type" "$file"
  [ -z "$cache_control" ] || printf '      add_header Cache-Control "%s";\n' "$cache_control"
  printf '    }\n'
}

# Prints a configuration for WORKERS worker processes on 127.0.0.1:PORT that
# keeps its pid file and log in DIR and serves ROOT with LOCATIONS.
# Connections are spread over the workers by the kernel (reuseport), each
# worker may hold OPEN_FILES connections. Requests that accept gzip get it
# at the usual level 6, compressed on the fly, as a front usually does.
nginx_config() {
  local dir=$1 port=$2 workers=$3 open_files=$4 root=$5 locations=$6
  cat <<CONF
worker_processes $workers;
worker_rlimit_nofile $open_files;
daemon off;
pid $dir/nginx.pid;
error_log $dir/nginx-error.log warn;
events { worker_connections $open_files; }
http {
  types {}
  access_log off;
  sendfile on;
  tcp_nopush on;
  tcp_nodelay on;
  keepalive_requests 10000000;
  keepalive_timeout 300s;
  open_file_cache max=64 inactive=300s;
  open_file_cache_valid 300s;
  server_tokens off;
  gzip on;
  gzip_comp_level 6;
  gzip_min_length 1024;
  gzip_vary on;
  # Every type: the locations' types carry a charset, which gzip_types
  # would have to spell out.
  gzip_types *;
  server {
    listen 127.0.0.1:$port reuseport backlog=4096;
    root $root;
$locations  }
}
CONF
}
