// What a process's end costs its parent: from the child's last instruction to its pidfd turning
// readable, for a child holding what a terminal holds at its end. An experiment, not a
// benchmark of the host; build and run:
//   gcc -O2 -o /tmp/exitcost bench/terminal/exitcost.c -lpthread
//   /tmp/exitcost MAPPINGS ANON_MIB THREADS WATCH HANDOFF RUNS [FILE_MIB]
// MAPPINGS small mappings (every other one written), ANON_MIB of written anonymous memory,
// THREADS idle threads, WATCH 1 for an inotify instance watching two folders, HANDOFF 1 to end
// as the host's ProcessEnd::now does (a helper on the same address space and descriptor table
// releases them once the child is gone), FILE_MIB of a file's pages read through a mapping
// (the file is made in the temporary folder). Prints the median (min..max) in ms.
#define _GNU_SOURCE
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>
#include <fcntl.h>

static double now(void){struct timespec t;clock_gettime(CLOCK_MONOTONIC,&t);return t.tv_sec+t.tv_nsec*1e-9;}
static void *idle(void *a){(void)a;for(;;)pause();return 0;}
static char stack[65536] __attribute__((aligned(16)));
static int selfFd;
static int helper(void *a){(void)a;struct pollfd p={selfFd,POLLIN,0};poll(&p,1,-1);syscall(SYS_close_range,0,~0U,0);syscall(SYS_exit,0);return 0;}

int main(int argc,char**argv){
  int maps=atoi(argv[1]), mib=atoi(argv[2]), threads=atoi(argv[3]), watch=atoi(argv[4]), hand=atoi(argv[5]), runs=atoi(argv[6]); int fmib=argc>7?atoi(argv[7]):0;
  double *v=calloc(runs,sizeof*v);
  char path[]="/tmp/exitcost-XXXXXX";
  if(fmib){int fd=mkstemp(path);char block[1<<16];for(int i=0;i<(int)sizeof block;i++)block[i]=(char)i;for(long w=0;w<((long)fmib<<20);w+=sizeof block)write(fd,block,sizeof block);close(fd);}
  for(int r=0;r<runs;r++){
    int pfd[2]; pipe(pfd);
    pid_t pid=fork();
    if(!pid){
      for(int i=0;i<maps;i++){ void*p=mmap(0,8192,i%2?PROT_READ:PROT_READ|PROT_WRITE,MAP_PRIVATE|MAP_ANONYMOUS,-1,0); if(i%2==0)((char*)p)[0]=1; }
      if(mib){char*p=mmap(0,(size_t)mib<<20,PROT_READ|PROT_WRITE,MAP_PRIVATE|MAP_ANONYMOUS,-1,0);memset(p,1,(size_t)mib<<20);}
      if(fmib){int fd=open(path,O_RDONLY);volatile char*p=mmap(0,(size_t)fmib<<20,PROT_READ,MAP_PRIVATE,fd,0);for(size_t o=0;o<((size_t)fmib<<20);o+=4096)(void)p[o];}
      for(int i=0;i<threads;i++){pthread_t t;pthread_create(&t,0,idle,0);}
      if(watch){int fd=inotify_init1(IN_CLOEXEC);inotify_add_watch(fd,"/tmp",IN_MODIFY|IN_CREATE|IN_MOVED_TO);inotify_add_watch(fd,"/tmp/exit2",IN_MODIFY);}
      char c=1; write(pfd[1],&c,1);
      usleep(20000);
      struct timespec t; clock_gettime(CLOCK_MONOTONIC,&t); write(pfd[1],&t,sizeof t);
      if(hand){selfFd=syscall(SYS_pidfd_open,getpid(),0);clone(helper,stack+sizeof stack,CLONE_VM|CLONE_FILES|SIGCHLD,0);}
      _exit(0);
    }
    close(pfd[1]); char c; read(pfd[0],&c,1);
    int pidfd=syscall(SYS_pidfd_open,pid,0);
    struct timespec t; read(pfd[0],&t,sizeof t);
    struct pollfd p={pidfd,POLLIN,0}; poll(&p,1,-1);
    double gone=now(); v[r]=(gone-(t.tv_sec+t.tv_nsec*1e-9))*1e3;
    waitpid(pid,0,0); close(pidfd); close(pfd[0]);
  }
  if(fmib)unlink(path);
  for(int i=0;i<runs;i++)for(int j=i+1;j<runs;j++)if(v[j]<v[i]){double x=v[i];v[i]=v[j];v[j]=x;}
  printf("file MiB %d maps %d MiB %d threads %d watch %d handoff %d: median %.3f ms (%.3f..%.3f)\n",fmib,maps,mib,threads,watch,hand,v[runs/2],v[0],v[runs-1]);
  return 0;
}
